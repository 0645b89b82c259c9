// Remote log output: sends the lines of loggers with the remote bit (kOutRemote) to the HTTP
// sink named by their DestUrl. Each entry of a tick's group is one form POST
// ("logID", "isText", "machineID", "logData" = Base64 of the entry) over one plain TCP
// connection per group. Failures are silent: a group whose DestUrl does not parse is dropped,
// and a group whose sink cannot be reached is given up at the first failed connect or send.
#pragma once

#include <vector>

#include "foundation/log/mvutil_remote.h"

namespace ns_mvutil {

// Installs mvutil_post_remote_logs as the library's remote poster. It is the poster from
// the start; this puts it back after a test replaced it.
void InstallRemoteLogOutput();

}  // namespace ns_mvutil

// Posts the groups of one tick, in order. Runs on the logging worker without the library
// lock; each network wait is bounded (2000 ms) and ends early when the library stops.
void mvutil_post_remote_logs(const std::vector<ns_mvutil::RemoteLogGroup>& groups);
