// The sender (internal): client messages queued by any thread, written in order by the
// sender thread.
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
  // Ends the sender: nothing more is queued or written.
  void finish();
  CoreThread& thread() { return thread_; }

 private:
  void run();

  RfbOutputStream* out_ = nullptr;  // borrowed
  std::function<void()> onWriteFailure_;
  LocalMutex lock_;
  CONDITION_VARIABLE ready_;
  std::deque<std::string> queue_;
  bool done_ = true;
  CoreThread thread_;
};

}  // namespace rfb
