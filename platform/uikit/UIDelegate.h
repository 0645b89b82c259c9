// Delegates and event sources: a control's OnNotify and OnEvent lists.
// A delegate is a (object, member function) or a free function taking the event record
// (TEventUI* or TNotifyUI*) as void* and returning false to stop the later delegates.
#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UIDefine.h"

namespace DuiLib {

class UILIB_API CDelegateBase {
 public:
  virtual ~CDelegateBase() = default;
  virtual CDelegateBase* Copy() const = 0;
  virtual bool Equals(const CDelegateBase& rhs) const = 0;
  virtual bool Invoke(void* param) = 0;
  bool operator()(void* param) { return Invoke(param); }
};

// A free (or static) function.
class UILIB_API CDelegateStatic : public CDelegateBase {
 public:
  typedef bool (*Fn)(void*);
  explicit CDelegateStatic(Fn pFn) : m_pFn(pFn) {}
  CDelegateBase* Copy() const override { return new CDelegateStatic(*this); }
  bool Equals(const CDelegateBase& rhs) const override {
    const CDelegateStatic* other = dynamic_cast<const CDelegateStatic*>(&rhs);
    return other != nullptr && other->m_pFn == m_pFn;
  }
  bool Invoke(void* param) override { return m_pFn(param); }

 private:
  Fn m_pFn;
};

// A member function of a borrowed object; the object must outlive the source it is added to
// (or be removed from it first).
template <class O, class T>
class CDelegate : public CDelegateBase {
 public:
  typedef bool (T::*Fn)(void*);
  CDelegate(O* pObj, Fn pFn) : m_pObj(pObj), m_pFn(pFn) {}
  CDelegateBase* Copy() const override { return new CDelegate(*this); }
  bool Equals(const CDelegateBase& rhs) const override {
    const CDelegate* other = dynamic_cast<const CDelegate*>(&rhs);
    return other != nullptr && other->m_pObj == m_pObj && other->m_pFn == m_pFn;
  }
  bool Invoke(void* param) override { return (m_pObj->*m_pFn)(param); }

 private:
  O* m_pObj;
  Fn m_pFn;
};

template <class O, class T>
CDelegate<O, T> MakeDelegate(O* pObject, bool (T::*pFn)(void*)) {
  return CDelegate<O, T>(pObject, pFn);
}

inline CDelegateStatic MakeDelegate(bool (*pFn)(void*)) { return CDelegateStatic(pFn); }

// An ordered list of delegates. Adding an equal delegate again changes nothing. Invoking calls
// them in order and stops at the first that returns false (the result is then false).
// A delegate may remove itself or others while the source runs.
class UILIB_API CEventSource {
 public:
  typedef bool (*FnType)(void*);

  CEventSource() = default;
  CEventSource(const CEventSource&) = delete;
  CEventSource& operator=(const CEventSource&) = delete;
  ~CEventSource();

  operator bool() const;  // true when it holds at least one delegate
  void operator+=(const CDelegateBase& d);
  void operator+=(FnType pFn);
  void operator-=(const CDelegateBase& d);
  void operator-=(FnType pFn);
  bool operator()(void* param);
  int GetCount() const;

 private:
  std::vector<std::unique_ptr<CDelegateBase>> m_delegates;  // null slots: removed while running
  std::vector<std::unique_ptr<CDelegateBase>> m_removed;    // removed while running, freed after
  int m_running = 0;
};

}  // namespace DuiLib
