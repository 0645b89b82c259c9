// Starts the request channel's writer (request_peer.cpp) beside the test executable.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/core/scoped_handle.h"

namespace mvrdo_test {

// The peer's process, started with `arguments`; empty when it cannot start.
inline quenta::ScopedHandle StartRequestPeer(const std::wstring& arguments) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring exe = self;
  exe = exe.substr(0, exe.rfind(L'\\') + 1) + L"qvrdo_request_peer.exe";
  std::wstring command = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return quenta::ScopedHandle();
  }
  CloseHandle(pi.hThread);
  return quenta::ScopedHandle(pi.hProcess);
}

inline bool PeerEnded(const quenta::ScopedHandle& process) {
  return !process || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

inline DWORD PeerExitCode(const quenta::ScopedHandle& process) {
  DWORD code = 0xFFFFFFFF;
  if (process) GetExitCodeProcess(process.get(), &code);
  return code;
}

}  // namespace mvrdo_test
