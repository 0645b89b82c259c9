// One instance: the real program started a second time hands its raw command line to the
// marked window of the first (this test) and ends with 0; copy-data texts are read within
// their byte count.
#include "rdo/qvrdo/single_instance.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/scoped_handle.h"
#include "tests/support/test_support.h"

namespace mvrdo {
namespace {

std::wstring g_received;
int g_received_count = 0;

LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA && wParam == 0) {
    g_received = CopyDataWideText(reinterpret_cast<COPYDATASTRUCT*>(lParam), kMaxCopyDataBytes);
    ++g_received_count;
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Runs the program with `arguments` while pumping this thread's messages; its exit code.
DWORD RunAndPump(const std::wstring& exe, const std::wstring& arguments) {
  std::wstring command = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    ADD_FAILURE() << "cannot start " << quenta::test::Narrow(exe) << ": " << GetLastError();
    return 0xFFFFFFFF;
  }
  quenta::ScopedHandle process(pi.hProcess), thread(pi.hThread);
  const DWORD deadline = GetTickCount() + 30000;
  while (GetTickCount() < deadline) {
    const DWORD wait = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 100, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(pi.hProcess, &code);
  if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 1);
  return code;
}

TEST(SingleInstanceTest, SecondProgramHandsItsRawTextToTheMarkedWindow) {
  ASSERT_EQ(InstanceCheck::kFirst, CheckSingleInstance(L""));
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ReceiverProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvrdoInstanceReceiver";
  RegisterClassW(&wc);
  HWND receiver = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, receiver);
  ASSERT_TRUE(MarkInstanceWindow(receiver));
  EXPECT_EQ(receiver, FindInstanceWindow());

  const std::wstring exe = quenta::test::BuildPath(L"rdo/qvrdo/qvrdo.exe");
  // Quotes and blanks as the caller wrote them: the receiver gets valid JSON back.
  const std::wstring text =
      LR"({"info":{"showlogin":"true","pwd":"p w"},"server":{"ip":"10.1.2.3","port":3389}})";
  EXPECT_EQ(0u, RunAndPump(exe, text));
  EXPECT_EQ(1, g_received_count);
  EXPECT_EQ(text, g_received);

  // Without arguments a second instance ends without handing anything over.
  EXPECT_EQ(0u, RunAndPump(exe, L""));
  EXPECT_EQ(1, g_received_count);

  UnmarkInstanceWindow(receiver);
  EXPECT_EQ(nullptr, FindInstanceWindow());
  DestroyWindow(receiver);
}

// The text ends at the last byte of a readable page: reading one byte further would fault.
TEST(CopyDataTextTest, ReadsNoFurtherThanItsByteCount) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  char* base =
      static_cast<char*>(VirtualAlloc(nullptr, page * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(nullptr, base);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_NOACCESS, &old));

  char* narrow = base + page - 5;
  memcpy(narrow, "hello", 5);
  COPYDATASTRUCT data = {0x738, 5, narrow};
  EXPECT_EQ("hello", CopyDataNarrowText(&data, kMaxCopyDataBytes));
  data.cbData = 3;
  EXPECT_EQ("hel", CopyDataNarrowText(&data, kMaxCopyDataBytes));
  EXPECT_EQ("he", CopyDataNarrowText(&data, 2));

  wchar_t* wide = reinterpret_cast<wchar_t*>(base + page - 6);
  memcpy(wide, L"abc", 6);
  COPYDATASTRUCT wdata = {0, 6, wide};
  EXPECT_EQ(L"abc", CopyDataWideText(&wdata, kMaxCopyDataBytes));
  wdata.cbData = 5;  // an odd count reads whole characters only
  EXPECT_EQ(L"ab", CopyDataWideText(&wdata, kMaxCopyDataBytes));

  const char with_zero[] = {'a', 0, 'b'};
  COPYDATASTRUCT zero = {0, 3, const_cast<char*>(with_zero)};
  EXPECT_EQ("a", CopyDataNarrowText(&zero, kMaxCopyDataBytes));
  COPYDATASTRUCT empty = {0, 0, nullptr};
  EXPECT_EQ("", CopyDataNarrowText(&empty, kMaxCopyDataBytes));
  EXPECT_EQ("", CopyDataNarrowText(nullptr, kMaxCopyDataBytes));
  VirtualFree(base, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace mvrdo
