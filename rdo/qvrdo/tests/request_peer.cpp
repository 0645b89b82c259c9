// Another program on the desktop, for the tests of qvrdo's request channel (a test build only):
//   request_peer write RECORD...     the writer of the request channel
//   request_peer hold MS RECORD      a writer whose event is manual-reset: it writes the record,
//                                    sets the event, leaves it set for MS milliseconds, then
//                                    resets it
//   request_peer repeat N RECORD     writes the record once and signals it N times, 20 ms apart
// A RECORD is IP:PORT:OSTYPE:PROTOCOL; the IP "!" stands for 200 bytes without a zero byte. The
// writer makes the named event (auto-reset unless said otherwise) and the 652-byte mapping,
// gives the reader time to open them, then writes and signals each record in turn. Exit code 0
// when all went out.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

const wchar_t kEventName[] = L"Global\\{721A91C4-16B7-435B-8D9A-C4253AB5462C}";
const wchar_t kMappingName[] = L"Global\\{6AEFA24F-B180-4E14-AA60-5D42F784A47F}";

void PutInt32(unsigned char* bytes, size_t offset, long value) {
  const unsigned long bits = static_cast<unsigned long>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
}

bool PutRecord(unsigned char* view, const wchar_t* text) {
  wchar_t ip[256] = {};
  long port = 0, ostype = 0, protocol = 0;
  if (swscanf(text, L"%255l[^:]:%ld:%ld:%ld", ip, &port, &ostype, &protocol) != 4) return false;
  memset(view, 0xEE, 652);  // the unread fields are never zero
  if (wcscmp(ip, L"!") == 0) {
    memset(view + 228, 'A', 200);
  } else {
    memset(view + 228, 0, 200);
    WideCharToMultiByte(CP_UTF8, 0, ip, -1, reinterpret_cast<char*>(view + 228), 199, nullptr,
                        nullptr);
  }
  PutInt32(view, 428, port);
  PutInt32(view, 632, ostype);
  PutInt32(view, 640, protocol);
  return true;
}

int Write(const wchar_t* mode, int argc, wchar_t** argv) {
  const bool hold = wcscmp(mode, L"hold") == 0;
  const bool repeat = wcscmp(mode, L"repeat") == 0;
  if ((hold || repeat) && argc != 4) return 2;
  HANDLE event = CreateEventW(nullptr, hold ? TRUE : FALSE, FALSE, kEventName);
  HANDLE mapping =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 652, kMappingName);
  if (event == nullptr || mapping == nullptr) return 1;
  auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 652));
  if (view == nullptr) return 1;
  // The reader looks for the event every half second.
  Sleep(1200);
  if (hold || repeat) {
    const long number = wcstol(argv[2], nullptr, 10);
    if (!PutRecord(view, argv[3])) return 2;
    if (hold) {
      SetEvent(event);
      Sleep(static_cast<DWORD>(number));
      ResetEvent(event);
    } else {
      for (long i = 0; i < number; ++i) {
        SetEvent(event);
        Sleep(20);
      }
    }
  } else {
    for (int i = 2; i < argc; ++i) {
      if (!PutRecord(view, argv[i])) return 2;
      SetEvent(event);
      // The reader copies the record before the next one overwrites it.
      Sleep(700);
    }
  }
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(event);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && (wcscmp(argv[1], L"write") == 0 || wcscmp(argv[1], L"hold") == 0 ||
                    wcscmp(argv[1], L"repeat") == 0)) {
    return Write(argv[1], argc, argv);
  }
  return 2;
}
