// Facts about the machine and the installation that go with a crash report. Texts are UTF-8.
// Built on the foundation's machine facts; the hash and the error number are pure pieces.
#pragma once

#include <string>

#include "foundation/core/machine_info.h"

namespace bugreport {

// The system type number of the registry's "ProductName" (0 when unknown or unreadable).
int GetSystemType();

// The first adapter address of a fresh listing into `facts`, or "error" when none is found.
std::string GetFirstMacOrError(MachineFacts& facts);

// The machine hash sent as "cpu_id" is the foundation's (see machine_info.h).
using ::CpuIdHashOf;

// The product's "DisplayVersion" from its uninstall key (32-bit view). Empty when the key or
// the value is missing. The key name is a parameter for tests; the product's is "qvpc".
std::string ReadProductVersion(const std::wstring& keyName = L"qvpc");

// The error number shown and registered for a dump: its MD5 as 32 upper-case hex characters;
// empty when the path is empty or the file cannot be read.
std::string DumpErrorNumber(const std::wstring& dumpPath);

// The text after the last backslash of a UTF-8 path (the whole text when it has none).
std::string DumpFileName(const std::string& dumpPath);

}  // namespace bugreport
