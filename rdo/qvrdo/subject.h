// qvrdo's notices to its windows: a subject posts 0x8400 (or 0x8401) with a code in the low word
// of wParam and its data in lParam to every attached window, in ascending window-handle order.
// Notify may be called from any thread; Attach and Detach run on the UI thread. No observer
// code runs under the lock: notices are posted.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>

namespace mvrdo {

constexpr UINT kMsgSubjectNotify = 0x8400;
constexpr UINT kMsgSubjectNotifyEx = 0x8401;

// Codes of 0x8400 in this program (lParam: the id of the entry in NoticeEntries(), ui_module.h).
enum SessionNotifyCode : WORD {
  kNotifyOpenSession = 5,
  kNotifyLoadIntoLogin = 6,
};

class IObserver {
 public:
  virtual void OnSubjectMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) = 0;
  virtual void OnSubjectMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) = 0;

 protected:
  ~IObserver() = default;
};

class ISubject {
 public:
  virtual void NotifyObservers(WPARAM wParam, LPARAM lParam) = 0;
  virtual void NotifyObserversEx(WPARAM wParam, LPARAM lParam) = 0;
  virtual void Attach(HWND hwnd, IObserver* observer) = 0;
  virtual void Detach(HWND hwnd, IObserver* observer) = 0;

 protected:
  ~ISubject() = default;
};

class CSubject : public ISubject {
 public:
  CSubject() = default;
  virtual ~CSubject() = default;
  CSubject(const CSubject&) = delete;
  CSubject& operator=(const CSubject&) = delete;

  void NotifyObservers(WPARAM wParam, LPARAM lParam) override;
  void NotifyObserversEx(WPARAM wParam, LPARAM lParam) override;
  // A null observer is ignored; a handle already attached keeps its first observer.
  void Attach(HWND hwnd, IObserver* observer) override;
  // Erases the first entry whose observer is `observer` (the handle is not consulted).
  void Detach(HWND hwnd, IObserver* observer) override;

  size_t size() const;

 private:
  void Post(UINT message, WPARAM wParam, LPARAM lParam);

  mutable std::mutex lock_;
  std::map<HWND, IObserver*> observers_;  // observers borrowed
};

}  // namespace mvrdo
