// The sender (internal): client messages queued by any thread, written in order by the
// sender thread. Update requests are merged: at most one waits to be written, however many
// updates the server sends while the connection is slow to take our messages.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>

#include "platform/rfb/core_thread.h"
#include "platform/rfb/local_mutex.h"
#include "platform/rfb/tcp_connection.h"

namespace rfb {

class MessageSender {
 public:
  MessageSender();
  MessageSender(const MessageSender&) = delete;
  MessageSender& operator=(const MessageSender&) = delete;

  // Empties the queue and starts the thread for a session that writes to out (borrowed).
  // onWriteFailure runs on the sender thread when a write fails; the sender ends then.
  void start(RfbOutputStream* out, std::function<void()> onWriteFailure);
  // Queues one message. Throws RfbException when the sender has ended.
  void send(std::string message);
  // Queues a request for the whole picture (width x height), or widens the one still
  // waiting: it becomes non-incremental when either is. Throws like send().
  void requestUpdate(bool incremental, int width, int height);
  // Ends the sender: what is queued is dropped, nothing more is queued or written.
  void finish();
  // Messages waiting to be written (an update request counts once).
  size_t queuedForTesting();
  CoreThread& thread() { return thread_; }

 private:
  void run();

  RfbOutputStream* out_ = nullptr;  // borrowed
  std::function<void()> onWriteFailure_;
  LocalMutex lock_;
  CONDITION_VARIABLE ready_;
  std::deque<std::string> queue_;  // an empty entry stands for the waiting update request
  bool requestWaiting_ = false;
  bool requestIncremental_ = true;
  int requestWidth_ = 0, requestHeight_ = 0;
  bool done_ = true;
  CoreThread thread_;
};

}  // namespace rfb
