// Saved servers for the main window's tests and the demo database of tools/run.sh (fixtures,
// never shipped).
#pragma once

#include <string>

#include "rdo/session_store/db_interface.h"

namespace mvrdo_test {

// Opens (creating) the database file at `path` (UTF-8) through the process-wide interface, after
// closing whatever it had open. False when it cannot be opened.
bool OpenFreshDb(const std::string& path);

// Inserts `count` servers: number i (1-based) gets row id i when the table was empty, update
// time base + i (so the list loads newest, that is highest, first), a name from a list of
// Chinese and English names, IP 10.0.<i / 100>.<i % 100>, and a protocol that cycles RDP, SSH,
// VNC. False when an insert fails.
bool AddDemoServers(int count);

// The name and IP that AddDemoServers gives server i.
std::string DemoServerName(int i);
std::string DemoServerIp(int i);

}  // namespace mvrdo_test
