// Data handed from one thread or window of qvrdo to another with a posted message. The message
// carries an id, never an address: any program on the desktop can post the same message, and an
// id this program never queued (or one already taken) finds nothing. Each id is taken once; the
// taker owns the data from then on. Any thread.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace mvrdo {

template <typename T>
class HandOffTable {
 public:
  explicit HandOffTable(size_t capacity) : capacity_(capacity) {}
  HandOffTable(const HandOffTable&) = delete;
  HandOffTable& operator=(const HandOffTable&) = delete;

  // Queues `value`; its id (never 0). A full table drops its oldest entry: data whose message
  // nobody took must not pile up.
  LPARAM Put(T value) {
    std::lock_guard<std::mutex> hold(lock_);
    if (items_.size() >= capacity_ && !order_.empty()) {
      items_.erase(order_.front());
      order_.pop_front();
    }
    LPARAM id = next_++;
    if (next_ <= 0) next_ = 1;
    items_.emplace(id, std::move(value));
    order_.push_back(id);
    return id;
  }

  // Moves the data of `id` into `out` and forgets the id; false for an unknown id.
  bool Take(LPARAM id, T* out) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = items_.find(id);
    if (it == items_.end()) return false;
    if (out != nullptr) *out = std::move(it->second);
    items_.erase(it);
    for (auto at = order_.begin(); at != order_.end(); ++at) {
      if (*at == id) {
        order_.erase(at);
        break;
      }
    }
    return true;
  }

  size_t size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return items_.size();
  }

 private:
  mutable std::mutex lock_;
  std::map<LPARAM, T> items_;
  std::deque<LPARAM> order_;  // ids, oldest first
  LPARAM next_ = 1;
  size_t capacity_;
};

}  // namespace mvrdo
