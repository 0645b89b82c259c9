// Another program on the desktop: posts one window message to a window, as many times as
// asked. Tests use it to send a program's private messages from outside its process.
//   post_messages.exe WINDOW MESSAGE WPARAM LPARAM [COUNT]
// Numbers are decimal or 0x-prefixed hexadecimal. Exit code 0 when every post succeeded,
// 1 when one failed, 2 for bad arguments.
#include <windows.h>

#include <cwchar>

namespace {

bool ParseNumber(const wchar_t* text, unsigned long long* value) {
  wchar_t* end = nullptr;
  *value = wcstoull(text, &end, 0);
  return end != text && *end == L'\0';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 && argc != 6) return 2;
  unsigned long long window = 0, message = 0, wParam = 0, lParam = 0, count = 1;
  if (!ParseNumber(argv[1], &window) || !ParseNumber(argv[2], &message) ||
      !ParseNumber(argv[3], &wParam) || !ParseNumber(argv[4], &lParam) ||
      (argc == 6 && !ParseNumber(argv[5], &count)))
    return 2;
  const HWND target = reinterpret_cast<HWND>(static_cast<UINT_PTR>(window));
  for (unsigned long long i = 0; i < count; ++i) {
    if (!PostMessageW(target, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                      static_cast<LPARAM>(lParam))) {
      // A full queue: give the receiver a moment, then try once more.
      Sleep(10);
      if (!PostMessageW(target, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                        static_cast<LPARAM>(lParam)))
        return 1;
    }
  }
  return 0;
}
