/*
 * Keeps a map from window handle to observer and posts each notice to the handles in it, with one
 * lock around every access to the map.
 */
#include "rdo/qvrdo/subject.h"

namespace mvrdo {

void CSubject::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> hold(lock_);
  // PostMessageW returns without waiting for the window, so holding the lock here cannot block on
  // an observer that calls back into the subject.
  for (const auto& [hwnd, observer] : observers_) PostMessageW(hwnd, message, wParam, lParam);
}

void CSubject::NotifyObservers(WPARAM wParam, LPARAM lParam) {
  Post(kMsgSubjectNotify, wParam, lParam);
}

void CSubject::NotifyObserversEx(WPARAM wParam, LPARAM lParam) {
  Post(kMsgSubjectNotifyEx, wParam, lParam);
}

void CSubject::Attach(HWND hwnd, IObserver* observer) {
  if (observer == nullptr) return;
  std::lock_guard<std::mutex> hold(lock_);
  observers_.emplace(hwnd, observer);
}

void CSubject::Detach(HWND, IObserver* observer) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = observers_.begin(); it != observers_.end(); ++it) {
    if (it->second == observer) {
      observers_.erase(it);
      return;
    }
  }
}

size_t CSubject::size() const {
  std::lock_guard<std::mutex> hold(lock_);
  return observers_.size();
}

}  // namespace mvrdo
