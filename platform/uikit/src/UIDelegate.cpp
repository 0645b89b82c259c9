#include "platform/uikit/UIDelegate.h"

#include <algorithm>

namespace DuiLib {

CEventSource::~CEventSource() = default;

CEventSource::operator bool() const { return GetCount() > 0; }

int CEventSource::GetCount() const {
  return static_cast<int>(
      std::count_if(m_delegates.begin(), m_delegates.end(),
                    [](const std::unique_ptr<CDelegateBase>& d) { return d != nullptr; }));
}

void CEventSource::operator+=(const CDelegateBase& d) {
  for (const auto& existing : m_delegates) {
    if (existing != nullptr && existing->Equals(d)) return;
  }
  m_delegates.emplace_back(d.Copy());
}

void CEventSource::operator+=(FnType pFn) { (*this) += CDelegateStatic(pFn); }

void CEventSource::operator-=(const CDelegateBase& d) {
  for (size_t i = 0; i < m_delegates.size(); ++i) {
    if (m_delegates[i] == nullptr || !m_delegates[i]->Equals(d)) continue;
    if (m_running > 0) {
      // The running loop keeps its place; the delegate (possibly the one running now) is
      // destroyed when the outermost call ends.
      m_removed.push_back(std::move(m_delegates[i]));
    } else {
      m_delegates.erase(m_delegates.begin() + static_cast<ptrdiff_t>(i));
    }
    return;
  }
}

void CEventSource::operator-=(FnType pFn) { (*this) -= CDelegateStatic(pFn); }

bool CEventSource::operator()(void* param) {
  bool result = true;
  ++m_running;
  // Delegates added while running are called too; the size is read on every step.
  for (size_t i = 0; i < m_delegates.size(); ++i) {
    CDelegateBase* d = m_delegates[i].get();
    if (d == nullptr) continue;
    if (!d->Invoke(param)) {
      result = false;
      break;
    }
  }
  if (--m_running == 0) {
    m_delegates.erase(std::remove(m_delegates.begin(), m_delegates.end(), nullptr),
                      m_delegates.end());
    m_removed.clear();
  }
  return result;
}

}  // namespace DuiLib
