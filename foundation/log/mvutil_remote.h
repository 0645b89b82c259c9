// The seam between the logging library and the code that posts remote lines.
//
// Loggers with the remote bit queue their lines (text and hex-dump loggers) or records (binary
// loggers). At every tick, after the configuration pass, the worker empties both queues under
// g_mvutil_lock into groups (runs of consecutive entries of one logger), reads each group's
// logger facts under the same lock, releases the lock and hands the groups to the installed
// poster. Without a poster the queued entries are dropped at the tick.
#pragma once

#include <string>
#include <vector>

namespace ns_mvutil {

// Most entries a remote queue holds; the oldest is dropped to make room.
constexpr size_t kRemoteQueueLimit = 1000;

struct RemoteLogGroup {
  std::string logger_name;
  bool is_text = true;                // text or hex-dump logger; false for a binary one
  std::string dest_url;               // the logger's DestUrl, as read at the tick
  std::vector<std::string> payloads;  // queue order; lines keep their "\r\n"
};

// Posts the groups of one tick: every text group first, then every binary group, in queue
// order. Runs on the worker thread without the library lock; it should return soon after
// mvutil_log_stop_requested() becomes true. Must not throw.
using RemoteLogPoster = void (*)(const std::vector<RemoteLogGroup>& groups);

}  // namespace ns_mvutil

extern "C" {
// Installs the poster (null removes it). May be called before or after mvutil_init_log.
void mvutil_set_remote_log_poster(ns_mvutil::RemoteLogPoster poster);
// One worker tick: configuration pass, then the remote pass. Ticks never overlap; the worker
// calls this every 2000 ms, and a caller may run one at once (without holding g_mvutil_lock).
void mvutil_log_tick();
// True once mvutil_uninit_log has asked the worker to stop.
bool mvutil_log_stop_requested();
}
