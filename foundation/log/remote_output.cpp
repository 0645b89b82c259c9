#include "foundation/log/remote_output.h"

#include "foundation/net/remote_post.h"

namespace {

// Long enough for a sink on the network, short enough that the library's bounded stop wait
// is never the one that ends the worker.
constexpr int kSinkTimeoutMs = 2000;

}  // namespace

namespace ns_mvutil {

void InstallRemoteLogOutput() { mvutil_set_remote_log_poster(&mvutil_post_remote_logs); }

}  // namespace ns_mvutil

void mvutil_post_remote_logs(const std::vector<ns_mvutil::RemoteLogGroup>& groups) {
  try {
    const quenta::net::StopRequested stop = [] { return mvutil_log_stop_requested(); };
    for (const auto& group : groups) {
      if (stop()) return;
      quenta::net::PostRemoteLogGroup(group.dest_url, group.logger_name, group.is_text,
                                      group.payloads, quenta::net::GetRemoteLogMachineId(),
                                      kSinkTimeoutMs, stop);
    }
  } catch (...) {
    // The poster must not throw into the worker; what was not sent is lost.
  }
}
