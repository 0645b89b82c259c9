// Facts about the computer for the reports sent to the web API. Texts are narrow.
// The decisions (product name to edition code, adapter bytes to text, drive sizes to text,
// memory bytes to the reported figure) are separate pure functions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class MachineFacts {
 public:
  // Lists the adapters' hardware addresses into the object's list (appending, in adapter
  // order) and returns the length of the "#"-joined text, or -1 when no adapter has one.
  int CollectMacAddresses();
  // The first address text, or "error" when the listing gives -1.
  std::string GetFirstMac();
  const std::vector<std::string>& mac_addresses() const { return macs_; }

  // "%08X-%08X" of EDX and EAX of CPUID leaf 1.
  static std::string GetMachineId();
  // Edition code of "ProductName" (64-bit registry view); 0 when unknown or unreadable.
  static int GetOsName();
  // GetNativeSystemInfo when kernel32 has it, else GetSystemInfo; null is ignored.
  static void IsWow64System(SYSTEM_INFO* info);
  // 64 for an AMD64 or IA64 Windows, else 32.
  static int GetSystemBits();
  // The processor's brand text (CPUID 0x80000002..4), leading spaces kept; empty when the
  // processor has no brand text.
  static std::string GetCpuBrandString();
  // Installed memory as the reports count it (see MemoryFigureFromBytes); 0 when unknown.
  static int GetTotalMemory();
  // Summed size of all logical drives, "%dG".
  static std::string GetDiskInfo();

 private:
  std::vector<std::string> macs_;
};

// ---- pure decisions ----

// Edition code of a product name (case-insensitive substring tests, first match wins).
int OsCodeFromProductName(const std::string& productName);

// The machine hash of the reports: MD5 (32 lower-case hex characters) of machineId followed
// by mac, with the ASCII letters upper-cased first (so "error" counts as "ERROR").
std::string CpuIdHashOf(const std::string& machineId, const std::string& mac);

// "00-1A-2B-3C-4D-5E": upper-case hex bytes joined by "-"; empty for no bytes.
std::string FormatHardwareAddress(const uint8_t* bytes, size_t length);

// Appends the text of every address with at least one byte to list; returns the length of
// the texts joined by "#", or -1 when none has a byte.
int AppendHardwareAddresses(const std::vector<std::vector<uint8_t>>& addresses,
                            std::vector<std::string>* list);

// Total physical bytes / 1000 / 1000 / 1024, integer steps.
int MemoryFigureFromBytes(uint64_t totalBytes);

// Adds the drives' sizes in gigabytes (high 32 bits * 4 plus low 32 bits >> 20 / 1024.0,
// truncated after each drive) and formats the sum "%dG". Unreadable drives are left out.
std::string FormatDiskTotal(const std::vector<uint64_t>& driveBytes);
