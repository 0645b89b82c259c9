/*
 * Lets other threads post client messages without waiting for the network. send() and
 * requestUpdate() append to a locked queue, and run() takes entries from the front and writes them
 * one by one. Once done_ is set, by finish() or a failed write, posting throws until start() is
 * called again.
 */
#include "platform/rfb/message_sender.h"

#include <utility>

#include "platform/rfb/client_messages.h"
#include "platform/rfb/rfb_exception.h"

namespace rfb {

MessageSender::MessageSender() { InitializeConditionVariable(&ready_); }

void MessageSender::start(RfbOutputStream* out, std::function<void()> onWriteFailure) {
  out_ = out;
  onWriteFailure_ = std::move(onWriteFailure);
  {
    AutoLock l(lock_);
    queue_.clear();
    requestWaiting_ = false;
    // Cleared before the thread starts, or run() would return at once.
    done_ = false;
  }
  thread_.start([this]() { run(); });
}

void MessageSender::send(std::string message) {
  {
    AutoLock l(lock_);
    if (done_) throw RfbException(L"The connection is closed.");
    queue_.push_back(std::move(message));
  }
  WakeConditionVariable(&ready_);
}

void MessageSender::requestUpdate(bool incremental, int width, int height) {
  {
    AutoLock l(lock_);
    if (done_) throw RfbException(L"The connection is closed.");
    requestWidth_ = width;
    requestHeight_ = height;
    if (requestWaiting_) {
      // A full request wins over an incremental one; the merged request keeps its place in the
      // queue.
      requestIncremental_ = requestIncremental_ && incremental;
      return;
    }
    requestIncremental_ = incremental;
    requestWaiting_ = true;
    queue_.push_back(std::string());
  }
  WakeConditionVariable(&ready_);
}

void MessageSender::finish() {
  {
    AutoLock l(lock_);
    done_ = true;
    queue_.clear();
    requestWaiting_ = false;
  }
  WakeConditionVariable(&ready_);
}

size_t MessageSender::queuedForTesting() {
  AutoLock l(lock_);
  return queue_.size();
}

void MessageSender::run() {
  for (;;) {
    std::string m;
    {
      AutoLock l(lock_);
      while (queue_.empty() && !done_) SleepConditionVariableCS(&ready_, lock_.native(), INFINITE);
      if (done_) return;
      m = std::move(queue_.front());
      queue_.pop_front();
      if (m.empty()) {
        // Built only now, so it carries the latest merged size and kind.
        m = UpdateRequestMessage(requestIncremental_, requestWidth_, requestHeight_);
        requestWaiting_ = false;
      }
    }
    try {
      // Written outside the lock, so a slow connection does not hold up the posting threads.
      out_->sendMessage(m);
    } catch (...) {
      onWriteFailure_();  // the reader notices and reports
      AutoLock l(lock_);
      done_ = true;
      return;
    }
  }
}

}  // namespace rfb
