#include "foundation/core/locks_subject.h"

CMVCriticalSectionLock::CMVCriticalSectionLock() { InitializeCriticalSection(&section_); }

CMVCriticalSectionLock::~CMVCriticalSectionLock() {
  Unlock();
  DeleteCriticalSection(&section_);
}

void CMVCriticalSectionLock::Lock() {
  EnterCriticalSection(&section_);
  locked_ = 1;
}

void CMVCriticalSectionLock::Unlock() {
  if (locked_ != 1) return;
  locked_ = 0;
  LeaveCriticalSection(&section_);
}

int CMVCriticalSectionLock::TryLock() {
  // A held lock answers 0 without touching the section, so the holder cannot enter twice.
  if (locked_ == 1) return 0;
  if (TryEnterCriticalSection(&section_)) locked_ = 1;
  return locked_;
}

int CMVCriticalSectionLock::IsLocked() { return locked_; }

CMVAutoLock::CMVAutoLock(CMVAuotoLockBase* lock) : lock_(lock) {
  if (lock_) lock_->Lock();
}

CMVAutoLock::~CMVAutoLock() {
  if (lock_) lock_->Unlock();
}

int CMVSubject::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  CMVAutoLock guard(&lock_);
  int posted = 0;
  for (auto it = observers_.begin(); it != observers_.end();) {
    // A window destroyed without detaching: its handle value may be reused later, and its
    // observer object is gone, so the entry goes.
    if (!IsWindow(it->first)) {
      it = observers_.erase(it);
      continue;
    }
    if (PostMessageW(it->first, message, wParam, lParam)) ++posted;
    ++it;
  }
  return posted;
}

int CMVSubject::PostNotify(WPARAM wParam, LPARAM lParam) {
  return Post(WM_MV_SUBJECT_NOTIFY, wParam, lParam);
}

int CMVSubject::PostNotifyEx(WPARAM wParam, LPARAM lParam) {
  return Post(WM_MV_SUBJECT_NOTIFY_EX, wParam, lParam);
}

void CMVSubject::Attach(HWND hwnd, IMVObserver* observer) {
  if (!observer) return;
  CMVAutoLock guard(&lock_);
  observers_.emplace(hwnd, observer);  // keeps an existing entry for this handle
}

void CMVSubject::Detach(HWND /*hwnd*/, IMVObserver* observer) {
  if (!observer) return;
  CMVAutoLock guard(&lock_);
  for (auto it = observers_.begin(); it != observers_.end(); ++it) {
    if (it->second == observer) {
      observers_.erase(it);
      return;
    }
  }
}

size_t CMVSubject::ObserverCount() {
  CMVAutoLock guard(&lock_);
  return observers_.size();
}

int NotifyObservers(IMVSubject* subject, WORD code, WORD subCode, LPARAM lParam) {
  if (!subject) return 0;
  return subject->PostNotify(MAKEWPARAM(code, subCode), lParam);
}
