/*
 * Reads hardware and Windows facts through system calls, CPUID and the registry, then turns the
 * raw values into short texts and numbers with free functions that work on their arguments.
 * GetOsName, GetTotalMemory, GetDiskInfo and CollectMacAddresses each hand their reading to one
 * such function, so the mapping and rounding rules stay apart from the reading. A failed reading
 * comes back as an ordinary value such as 0, -1 or "error", which callers have to tell apart from
 * data. The only state is the address list, which CollectMacAddresses extends and GetFirstMac
 * reads; readings that do not involve it are static.
 */
#include "foundation/core/machine_info.h"

#include <cpuid.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "foundation/core/hash.h"
#include "foundation/core/registry_util.h"
#include "foundation/core/scoped_handle.h"

namespace {

std::string Lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char above 0x7F can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool ContainsNoCase(const std::string& lowerText, const char* needle) {
  // Only the needle is lowered here, so the caller must pass text that already went through Lower.
  return lowerText.find(Lower(needle)) != std::string::npos;
}

}  // namespace

int OsCodeFromProductName(const std::string& productName) {
  const std::string name = Lower(productName);
  // Found once up front because three server families split on it: "Windows Server 2012 R2
  // Standard" gives 16, without "R2" it gives 14.
  const bool r2 = ContainsNoCase(name, "R2");
  if (ContainsNoCase(name, "Windows 2000 Server")) return 5;
  if (ContainsNoCase(name, "XP")) return 6;
  if (ContainsNoCase(name, "Windows Server 2003")) return r2 ? 8 : 7;
  if (ContainsNoCase(name, "Windows Vista")) return 9;
  // Before the server tests on purpose: any name with the digit 7 counts as Windows 7.
  if (ContainsNoCase(name, "7")) return 11;
  if (ContainsNoCase(name, "Windows Server 2008")) return r2 ? 12 : 10;
  if (ContainsNoCase(name, "Windows 8")) return 13;
  if (ContainsNoCase(name, "Windows Server 2012")) return r2 ? 16 : 14;
  if (ContainsNoCase(name, "Windows Server 2016 Datacenter")) return 18;
  if (ContainsNoCase(name, "Windows 10")) return 17;
  return 0;
}

std::string CpuIdHashOf(const std::string& machineId, const std::string& mac) {
  std::string text = machineId + mac;
  // Upper-cases a to z by arithmetic, so the locale cannot change the hash. The two texts are
  // joined with no separator; adding one would change every hash.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  });
  return CMD5(text).ToString();
}

std::string FormatHardwareAddress(const uint8_t* bytes, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    if (i > 0) text += '-';
    // High half first: 0x1A gives '1' from 0x1A >> 4 and 'A' from 0x1A & 0x0F. Six bytes make 17
    // characters.
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

int AppendHardwareAddresses(const std::vector<std::vector<uint8_t>>& addresses,
                            std::vector<std::string>* list) {
  // Joined length without a fixed buffer: however many adapters there are, all are listed.
  size_t joined = 0;
  bool any = false;
  for (const auto& address : addresses) {
    if (address.empty()) continue;
    const std::string text = FormatHardwareAddress(address.data(), address.size());
    // Counts one separator before each text but the first: two six-byte addresses give 17 + 1 + 17
    // = 35.
    joined += text.size() + (any ? 1 : 0);
    any = true;
    list->push_back(text);
  }
  if (!any) return -1;
  // The cap keeps the length from turning negative in the int, where it could be mistaken for the
  // -1 above.
  return static_cast<int>(std::min<size_t>(joined, INT_MAX));
}

int MemoryFigureFromBytes(uint64_t totalBytes) {
  // Each division drops its remainder. 8 GiB is 8589934592 bytes, which becomes 8589934, then
  // 8589, then 8.
  return static_cast<int>(totalBytes / 1000 / 1000 / 1024);
}

std::string FormatDiskTotal(const std::vector<uint64_t>& driveBytes) {
  int total = 0;
  for (uint64_t bytes : driveBytes) {
    const uint32_t high = static_cast<uint32_t>(bytes >> 32);
    const uint32_t low = static_cast<uint32_t>(bytes);
    // One unit of the high half is 4 GiB, and the low half shifted by 20 is in MiB. The int
    // assignment cuts the fraction after each drive, so two drives of 1.5 GiB give 1, then 2.5 cut
    // to 2, and the text is "2G".
    total = static_cast<int>(total + high * 4.0 + (low >> 20) / 1024.0);
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%dG", total);
  return text;
}

int MachineFacts::CollectMacAddresses() {
  std::vector<std::vector<uint8_t>> addresses;
  ULONG size = 0;
  std::vector<uint8_t> buffer;
  // With no buffer the call reports ERROR_BUFFER_OVERFLOW and stores the needed size. Any other
  // result skips the loop and leaves the buffer empty, so no address is listed.
  ULONG result = GetAdaptersInfo(nullptr, &size);
  // The list may grow between the two calls; try a few times.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.assign(size, 0);
    result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  }
  if (result == ERROR_SUCCESS && !buffer.empty()) {
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); adapter;
         adapter = adapter->Next) {
      // Bounded by the size of the Address array, so the copy cannot read past it. An adapter
      // without an address yields an empty entry, which AppendHardwareAddresses skips.
      const size_t length = std::min<size_t>(adapter->AddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
      addresses.emplace_back(adapter->Address, adapter->Address + length);
    }
  }
  return AppendHardwareAddresses(addresses, &macs_);
}

std::string MachineFacts::GetFirstMac() {
  // Every call collects again and appends to the list, so front() stays the address found by the
  // first successful collection.
  if (CollectMacAddresses() == -1 || macs_.empty()) return "error";
  return macs_.front();
}

std::string MachineFacts::GetMachineId() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(1, eax, ebx, ecx, edx);
  char text[32];
  // EBX is left out: it holds the APIC ID of the core that runs the instruction, so the text would
  // vary from call to call.
  std::snprintf(text, sizeof(text), "%08X-%08X", edx, eax);
  return text;
}

int MachineFacts::GetOsName() {
  quenta::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.receive()) != ERROR_SUCCESS) {
    return 0;
  }
  std::wstring value;
  if (!ReadRegString(key.get(), L"ProductName", &value)) return 0;
  std::string narrow;
  // Characters outside ASCII become '?', which is harmless to the match because the names tested
  // for are plain ASCII.
  for (wchar_t c : value) narrow += (c < 0x80) ? static_cast<char>(c) : '?';
  return OsCodeFromProductName(narrow);
}

void MachineFacts::IsWow64System(SYSTEM_INFO* info) {
  if (!info) return;
  using NativeInfoFn = void(WINAPI*)(SYSTEM_INFO*);
  // Takes no reference on kernel32, so there is nothing to free.
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  auto native = kernel ? reinterpret_cast<NativeInfoFn>(
                             reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")))
                       : nullptr;
  if (native) {
    native(info);
  } else {
    GetSystemInfo(info);
  }
}

int MachineFacts::GetSystemBits() {
  SYSTEM_INFO info = {};
  IsWow64System(&info);
  return (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
          info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64)
             ? 64
             : 32;
}

std::string MachineFacts::GetCpuBrandString() {
  unsigned regs[4] = {};
  __cpuid(0x80000000, regs[0], regs[1], regs[2], regs[3]);
  // Leaf 0x80000000 returns the highest extended leaf in EAX. Below 0x80000004 the three brand
  // leaves are not all there.
  if (regs[0] < 0x80000004) return std::string();
  char brand[49] = {};
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    __cpuid(0x80000002 + leaf, regs[0], regs[1], regs[2], regs[3]);
    // Each leaf gives 16 bytes in the order EAX, EBX, ECX, EDX. Three leaves fill 48 bytes, and
    // byte 49 stays zero to end the text.
    std::memcpy(brand + 16 * leaf, regs, 16);
  }
  return std::string(brand);
}

int MachineFacts::GetTotalMemory() {
  quenta::ScopedModule kernel(LoadLibraryW(L"kernel32.dll"));
  if (!kernel) return 0;
  using StatusFn = BOOL(WINAPI*)(MEMORYSTATUSEX*);
  auto status = reinterpret_cast<StatusFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel.get(), "GlobalMemoryStatusEx")));
  if (!status) return 0;
  MEMORYSTATUSEX memory = {};
  // GlobalMemoryStatusEx fails unless the structure's size is set before the call.
  memory.dwLength = sizeof(memory);
  if (!status(&memory)) return 0;
  return MemoryFigureFromBytes(memory.ullTotalPhys);
}

std::string MachineFacts::GetDiskInfo() {
  DWORD mask = GetLogicalDrives();
  int count = 0;
  // Each step clears the lowest set bit, so the loop runs once per drive: 1100 becomes 1000, then
  // 0, a count of 2.
  for (; mask; mask &= mask - 1) ++count;
  std::vector<wchar_t> roots(GetLogicalDriveStringsW(0, nullptr) + 1, L'\0');
  const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data());
  std::vector<uint64_t> sizes;
  // A result of at least the buffer size means the list no longer fitted; no size is then read and
  // the text is "0G".
  if (n > 0 && n < roots.size()) {
    // The roots lie one after another, each ended by a zero, with an empty text after the last
    // one. The walk stops there or when the drive count is used up.
    for (const wchar_t* root = roots.data(); *root && count > 0;
         root += wcslen(root) + 1, --count) {
      ULARGE_INTEGER total = {};
      // An empty removable drive has no size: it adds nothing.
      if (GetDiskFreeSpaceExW(root, nullptr, &total, nullptr)) sizes.push_back(total.QuadPart);
    }
  }
  return FormatDiskTotal(sizes);
}
