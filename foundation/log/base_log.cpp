// Loggers: options, line formatting, the log file and the outputs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "foundation/log/ini_reader.h"
#include "foundation/log/log_state.h"
#include "foundation/log/mvutil_log.h"

namespace ns_mvutil {

using internal::State;

namespace {

constexpr LONGLONG kCutThreshold = 10485760;  // files of 10 MiB or more are cut at opening
constexpr DWORD kCutKeep = 5242880;           // to their last 5 MiB
// A runaway format must not eat memory: formatted texts stop growing here.
constexpr size_t kMaxFormattedChars = 64u * 1024 * 1024;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// An empty folder gives the bare name, and a folder that already ends in a separator gets no
// second one.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + '\\' + name;
}

// Paths are held in UTF-8 and opened by their wide form: a folder with characters the ANSI
// code page lacks still gets its log.

// The folder of the running program's file, with its final backslash.
std::string ProgramFolder() { return WideToNarrow(CP_UTF8, GetModuleDir()); }

// Creates the folder that holds `path`, with every missing level.
void CreateFolderOf(const std::string& path) {
  CreateDirectoryPath(GetDirOfPath(NarrowToWide(CP_UTF8, path)));
}

// Sharing for reading lets other programs view the log while it is open, but not write or delete
// it. Read access is requested as well because CheckLogFileSize reads the tail back. The pointer
// of an existing file starts at 0, so it is moved to the end to append.
quenta::ScopedHandle OpenLogFile(const std::string& path, bool overwrite) {
  quenta::ScopedHandle file(CreateFileW(
      NarrowToWide(CP_UTF8, path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
      overwrite ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) SetFilePointer(file.get(), 0, nullptr, FILE_END);
  return file;
}

// WriteFile counts in a DWORD, so the data goes out in pieces of at most 0x10000000 bytes (256
// MiB). A call that succeeds but writes nothing counts as a failure, since the loop would
// otherwise make no progress.
bool WriteAll(HANDLE file, const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    DWORD chunk = length > 0x10000000 ? 0x10000000 : static_cast<DWORD>(length);
    DWORD written = 0;
    if (!WriteFile(file, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    length -= written;
  }
  return true;
}

// Succeeds only when the full length was read; reaching the end of the file early shows as got ==
// 0 and gives false.
bool ReadAll(HANDLE file, char* data, DWORD length) {
  while (length > 0) {
    DWORD got = 0;
    if (!ReadFile(file, data, length, &got, nullptr) || got == 0) return false;
    data += got;
    length -= got;
  }
  return true;
}

// On a freshly opened file: a file of 10 MiB or more is cut to its last 5 MiB. The tail is
// moved to the front in place: overwriting needs no new disk space and never leaves the
// logger without a file, as deleting and re-creating could.
void CheckLogFileSize(HANDLE file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || size.QuadPart < kCutThreshold) return;
  // Without memory for the tail the file simply stays large, and logging goes on.
  std::unique_ptr<char[]> tail(new (std::nothrow) char[kCutKeep]);
  if (!tail) return;
  LARGE_INTEGER from;
  // A file of 12582912 bytes (12 MiB) is read from offset 7340032. The cut goes by bytes, so the
  // kept part may begin in the middle of a line.
  from.QuadPart = size.QuadPart - kCutKeep;
  const LARGE_INTEGER start = {};
  // The order matters: SetEndOfFile cuts at the current pointer, which stands right behind the
  // moved tail only after WriteAll has finished.
  const bool cut = SetFilePointerEx(file, from, nullptr, FILE_BEGIN) &&
                   ReadAll(file, tail.get(), kCutKeep) &&
                   SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
                   WriteAll(file, tail.get(), kCutKeep) && SetEndOfFile(file);
  if (cut) {
    FlushFileBuffers(file);
  } else {
    CoreLog("log: cutting a large log file failed: %s", Win32ErrorTextUtf8(GetLastError()).c_str());
  }
  // Needed after a failure too, since the steps above may have left the pointer anywhere and the
  // next line must be appended.
  SetFilePointer(file, 0, nullptr, FILE_END);
}

// struct tm counts years from 1900 and months from 0, so 5 March 2024 becomes tm_year 124, tm_mon
// 2, tm_mday 5. The day of the year is not filled in and stays 0.
void ToTm(const SYSTEMTIME& t, struct tm* out) {
  memset(out, 0, sizeof(*out));
  out->tm_year = t.wYear - 1900;
  out->tm_mon = t.wMonth - 1;
  out->tm_mday = t.wDay;
  out->tm_hour = t.wHour;
  out->tm_min = t.wMinute;
  out->tm_sec = t.wSecond;
  out->tm_wday = t.wDayOfWeek;
  out->tm_isdst = -1;
}

}  // namespace

namespace internal {

// Goes by way of UTF-16, as Windows converts between a code page and wide text, not between two
// code pages directly.
std::string AnsiToUtf8(const std::string& text) {
  return text.empty() ? text : WideToNarrow(CP_UTF8, NarrowToWide(CP_ACP, text));
}

}  // namespace internal

// ---- formatting ----

namespace {

// The runtime's own formatters, by character type: %s in a wide format is a wide string.
int PrintInto(char* buffer, size_t size, const char* format, va_list args) {
  return _vsnprintf(buffer, size, format, args);
}
int PrintInto(wchar_t* buffer, size_t size, const wchar_t* format, va_list args) {
  return _vsnwprintf(buffer, size, format, args);
}
int CountFor(const char* format, va_list args) { return _vscprintf(format, args); }
int CountFor(const wchar_t* format, va_list args) { return _vscwprintf(format, args); }

// Formats into a buffer that grows until the text fits. Each pass works on its own va_copy,
// because a va_list cannot be used again once a formatter has walked through it. A null format
// gives an empty text.
template <typename Char>
std::basic_string<Char> Format(const Char* format, va_list args) {
  if (format == nullptr) return std::basic_string<Char>();
  std::vector<Char> buffer(1024);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    int n = PrintInto(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    // A count equal to the buffer size means the text filled it with no room for the closing zero,
    // so that case also goes round again.
    if (n >= 0 && static_cast<size_t>(n) < buffer.size()) {
      return std::basic_string<Char>(buffer.data(), n);
    }
    va_copy(copy, args);
    int needed = CountFor(format, copy);
    va_end(copy);
    // The counted length leads straight to the right size: a text of 3000 characters fails at
    // 1024, then fits in 3001. Doubling is the fallback when no usable count comes back, and it
    // ends at the limit below, where the result is an empty text.
    size_t next = buffer.size() * 2;
    if (needed >= 0 && static_cast<size_t>(needed) + 1 > buffer.size()) next = needed + 1u;
    if (next > kMaxFormattedChars) return std::basic_string<Char>();
    buffer.resize(next);
  }
}

}  // namespace

std::wstring FormatWide(const wchar_t* format, va_list args) { return Format(format, args); }

std::string FormatNarrow(const char* format, va_list args) { return Format(format, args); }

// Lays the bytes out in rows of 16, the hex part first and the characters after it, under a line
// with the caption and the length. Bytes 41 00 give "41 00 " filled up to 49 columns, then "A  ..
// ". Bytes outside 0x20 to 0x7E show as "..".
std::string FormatHexDump(const char* caption, const unsigned char* bytes, int length) {
  char cell[16];
  std::string result;
  snprintf(cell, sizeof(cell), "(%d bytes)", length);
  result += caption != nullptr ? caption : "";
  result += cell;
  result += "\r\n";
  std::string hex;
  std::string chars;
  for (int i = 0; i < length; ++i) {
    const unsigned char byte = bytes[i];
    const bool last_in_row = i % 16 == 15;
    const bool printable = byte >= 0x20 && byte <= 0x7E;
    // The last cell of a row has one more space, so a full hex part is 15 * 3 + 4 = 49 characters
    // wide.
    snprintf(cell, sizeof(cell), last_in_row ? "%02X  " : "%02X ", byte);
    hex += cell;
    if (printable) {
      // The shorter formats have no use for the line break argument; printf functions ignore
      // surplus arguments.
      snprintf(cell, sizeof(cell), last_in_row ? "%c %s" : "%c  ", byte, "\r\n");
    } else {
      snprintf(cell, sizeof(cell), last_in_row ? "..%s" : ".. ", "\r\n");
    }
    chars += cell;
    if (last_in_row) {
      result += hex;
      result += chars;
      hex.clear();
      chars.clear();
    }
  }
  // Only a started row is left over here; a length that is a multiple of 16 has already emptied
  // both parts.
  if (!hex.empty()) {
    hex.resize(49, ' ');  // a full row's hex part
    result += hex;
    result += chars;
  }
  // Ends a partial row. After a full row, which brought its own line break, it adds an empty line.
  result += "\r\n";
  return result;
}

// ---- LogConfig ----

LogConfig::LogConfig() { Reset(); }

// LoadConfig states its own fallback for each key, so a default changed here does not change what
// an absent key in the ini file means.
void LogConfig::Reset() {
  Enable = false;
  OutFlag = kOutConsole;
  WithTime = true;
  WithMillisecond = false;
  WithSrcFile = false;
  WithFunction = false;
  DestUrl.clear();
  Overwrite = true;
  FlushBufferImmediately = false;
  GenNewLogFileDaily = false;
  LogFileDir.clear();
  LogFileName.clear();
}

// Compares field by field: a new option has to be added here as well as in Reset, or a change to
// it goes unnoticed by this comparison.
bool LogConfig::operator==(const LogConfig& o) const {
  return Enable == o.Enable && OutFlag == o.OutFlag && WithTime == o.WithTime &&
         WithMillisecond == o.WithMillisecond && WithSrcFile == o.WithSrcFile &&
         WithFunction == o.WithFunction && DestUrl == o.DestUrl && Overwrite == o.Overwrite &&
         FlushBufferImmediately == o.FlushBufferImmediately &&
         GenNewLogFileDaily == o.GenNewLogFileDaily && LogFileDir == o.LogFileDir &&
         LogFileName == o.LogFileName;
}

// ---- BaseLog ----

BaseLog::BaseLog(int kind, const std::string& name, bool enabled) : kind_(kind), name_(name) {
  config_.Enable = enabled;
  SYSTEMTIME now;
  internal::Now(&now);
  // Starting from today keeps CheckNewDay quiet until the date really changes.
  ToTm(now, &day_stamp_);
}

BaseLog::~BaseLog() = default;

// Options set this way cut the tie to an ini file: with an empty path LoadConfig returns false.
void BaseLog::ApplyOptions(const LogConfig& options) {
  config_file_path_.clear();
  ApplyConfigFileOptions(options);
}

void BaseLog::ApplyConfigFileOptions(const LogConfig& options) {
  // The old options are copied before they are replaced, for the comparison. The new ones must be
  // in place before ReopenLogFile, which builds the path from config_.
  const LogConfig old_options = config_;
  config_ = options;
  if (NeedReopen(old_options, options)) ReopenLogFile();
}

// Folder and name compare without regard to case, as Windows file names do. An empty path means
// none has been chosen yet. Changes to other options leave the current file in use.
bool BaseLog::NeedReopen(const LogConfig& old_options, const LogConfig& new_options) const {
  return log_file_path_.empty() ||
         _stricmp(old_options.LogFileDir.c_str(), new_options.LogFileDir.c_str()) != 0 ||
         _stricmp(old_options.LogFileName.c_str(), new_options.LogFileName.c_str()) != 0;
}

// Only chooses the path; the file is opened by GetLogFileHandle at the next write. Without a
// configured name, a text logger called "app" gets "app_20240305_140709.log" at 14:07:09 on 5
// March 2024.
void BaseLog::ReopenLogFile() {
  const std::string folder =
      config_.LogFileDir.empty() ? JoinPath(ProgramFolder(), "log") : config_.LogFileDir;
  if (!config_.LogFileName.empty()) {
    log_file_path_ = JoinPath(folder, config_.LogFileName);
    return;
  }
  SYSTEMTIME now;
  internal::Now(&now);
  char stamp[64];
  snprintf(stamp, sizeof(stamp), "_%04u%02u%02u_%02u%02u%02u", now.wYear, now.wMonth, now.wDay,
           now.wHour, now.wMinute, now.wSecond);
  log_file_path_ = JoinPath(folder, name_ + stamp + (kind_ == kLogBinary ? ".bl" : ".log"));
}

// Moves the stamp as it reports the change, so a new date gives true once and false for the rest
// of that day.
bool BaseLog::CheckNewDay() {
  SYSTEMTIME now;
  internal::Now(&now);
  if (now.wYear - 1900 == day_stamp_.tm_year && now.wMonth - 1 == day_stamp_.tm_mon &&
      now.wDay == day_stamp_.tm_mday) {
    return false;
  }
  ToTm(now, &day_stamp_);
  return true;
}

// Finds or opens the file for the current path. The handle stays owned by the table in State(),
// keyed by path, so the caller must not close it, and loggers with the same path write through the
// same one.
HANDLE BaseLog::GetLogFileHandle() {
  auto& table = State().file_handles;
  // CheckNewDay comes last because it uses up the day change. A configured file name has no date
  // in it, so such a log carries on in the same file.
  if (config_.GenNewLogFileDaily && config_.LogFileName.empty() && CheckNewDay()) {
    table.erase(log_file_path_);  // closes yesterday's file
    ReopenLogFile();
  }
  if (log_file_path_.empty()) return INVALID_HANDLE_VALUE;
  // A path not seen before gets an empty entry. When opening fails the entry stays empty, and the
  // next write tries again.
  quenta::ScopedHandle& handle = table[log_file_path_];
  if (!handle) {
    CreateFolderOf(log_file_path_);
    // Overwrite matters only at this point; while the handle stays in the table, further lines are
    // appended to the file.
    handle = OpenLogFile(log_file_path_, config_.Overwrite);
    if (!handle) {
      NoteFileFailure("opening");
      return INVALID_HANDLE_VALUE;
    }
    CheckLogFileSize(handle.get());
  }
  return handle.get();
}

void BaseLog::WriteToFile(const void* data, size_t length) {
  HANDLE file = GetLogFileHandle();
  if (!quenta::KernelHandleTraits::IsValid(file)) return;  // logged where it failed
  if (!WriteAll(file, data, length)) {
    NoteFileFailure("writing");
    return;
  }
  if (config_.FlushBufferImmediately) FlushFileBuffers(file);
  // Rearms the report in NoteFileFailure, so the next failure after a good write is logged again.
  file_failure_logged_ = false;
}

// Reads the error code before doing anything else, because building and writing the report could
// replace it.
void BaseLog::NoteFileFailure(const char* what) {
  // A log file that cannot be opened or written fails again at every line: say it once, until
  // a write succeeds again.
  const DWORD error = GetLastError();
  if (!file_failure_logged_) {
    CoreLog("log %s: %s %s failed: %s", name_.c_str(), what, log_file_path_.c_str(),
            Win32ErrorTextUtf8(error).c_str());
    file_failure_logged_ = true;
  }
}

// Collects the values in a separate object, so the caller's options stay unchanged when the file
// cannot be read. A missing key or section is no failure; the fallback applies.
bool BaseLog::LoadConfig(LogConfig* options) const {
  std::string text;
  // A file that is there but cannot be opened is being written or deleted: taking every key's
  // default from it would switch the logger off until the next pass, so it counts as missing.
  if (!LoadIniText(config_file_path_.c_str(), &text)) return false;
  const char* section = name_.c_str();
  // Both helpers search the text loaded above, so one pass takes all its values from a single
  // reading of the file.
  auto text_of = [&](const char* key, const char* fallback) {
    std::string value;
    return FindIniValue(text, section, key, &value) ? value : std::string(fallback);
  };
  auto number_of = [&](const char* key, int fallback) {
    std::string value;
    // atoi gives 0 for text that does not start with a number, so "Enable=yes" reads as off.
    return FindIniValue(text, section, key, &value) ? atoi(value.c_str()) : fallback;
  };
  LogConfig result;
  result.Enable = number_of("Enable", 0) != 0;
  result.OutFlag = ParseOutFlagText(text_of("OutFlag", "stdout"));
  result.WithTime = number_of("WithTime", 1) != 0;
  result.WithMillisecond = number_of("WithMillisecond", 0) != 0;
  result.WithSrcFile = number_of("WithSrcFile", 0) != 0;
  result.WithFunction = number_of("WithFunction", 0) != 0;
  result.DestUrl = text_of("DestUrl", "");
  result.Overwrite = number_of("Overwrite", 1) != 0;
  result.FlushBufferImmediately = number_of("FlushBufferImmediately", 0) != 0;
  result.GenNewLogFileDaily = number_of("GenNewLogFileDaily", 0) != 0;
  // The file is written in the ANSI code page; the options hold UTF-8.
  result.LogFileDir = internal::AnsiToUtf8(text_of("LogFileDir", ""));
  result.LogFileName = internal::AnsiToUtf8(text_of("LogFileName", ""));
  *options = result;
  return true;
}

// With everything switched on but milliseconds a line reads "2024-03-05 14:07:09 main.cpp(Run,42)
// [app] -> started". The function name appears only together with the source file. Neither source
// nor function may be null here; WriteTextLine replaces null with an empty string first. Text
// beyond the buffer size is cut off by snprintf.
void BaseLog::FormatLogLine(char* buffer, size_t size, const std::string& text, const char* source,
                            const char* function, int line) const {
  const bool show_source = config_.WithSrcFile && *source != '\0' && line > 0;
  const bool show_function = config_.WithFunction && *function != '\0';
  const char* slash = strrchr(source, '\\');
  const char* file_name = slash != nullptr ? slash + 1 : source;
  const char* name = name_.c_str();
  const char* body = text.c_str();
  const char* end = "\r\n";

  char stamp[48] = "";
  if (config_.WithTime) {
    SYSTEMTIME now;
    internal::Now(&now);
    if (config_.WithMillisecond) {
      snprintf(stamp, sizeof(stamp), "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth,
               now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    } else {
      snprintf(stamp, sizeof(stamp), "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth,
               now.wDay, now.wHour, now.wMinute, now.wSecond);
    }
    if (!show_source) {
      snprintf(buffer, size, "%s [%s] -> %s%s", stamp, name, body, end);
    } else if (show_function) {
      snprintf(buffer, size, "%s %s(%s,%d) [%s] -> %s%s", stamp, file_name, function, line, name,
               body, end);
    } else {
      snprintf(buffer, size, "%s %s(%d) [%s] -> %s%s", stamp, file_name, line, name, body, end);
    }
  } else if (!show_source) {
    snprintf(buffer, size, "[%s] -> %s%s", name, body, end);
  } else if (show_function) {
    snprintf(buffer, size, "%s(%s,%d) [%s] -> %s%s", file_name, function, line, name, body, end);
  } else {
    snprintf(buffer, size, "%s(%d) [%s] -> %s%s", file_name, line, name, body, end);
  }
}

void BaseLog::WriteTextLine(const std::string& text, const char* source, const char* function,
                            int line, int allowed) {
  if (source == nullptr) source = "";
  if (function == nullptr) function = "";
  auto& state = State();
  // The 100 spare characters cover the time stamp (23 with milliseconds), the line number, the
  // punctuation, the line break and the closing zero. Any longer addition to FormatLogLine has to
  // be counted here too.
  const size_t needed = name_.size() + strlen(source) + strlen(function) + text.size() + 100;
  std::unique_ptr<char[]> oversize;
  char* buffer = state.line_buffer.get();
  size_t size = internal::kLineBufferSize;
  // Lines that fit use the ready buffer from State(); a longer one, or a missing buffer, costs an
  // allocation for this line alone.
  if (needed > internal::kLineBufferSize || buffer == nullptr) {
    oversize.reset(new (std::nothrow) char[needed]());
    if (!oversize) return;  // the line is lost
    ++state.oversize_lines;
    buffer = oversize.get();
    size = needed;
  }

  FormatLogLine(buffer, size, text, source, function, line);
  Output(buffer, allowed);
  // Clears the reused buffer so that no text of this line stays behind in it; an oversize buffer
  // is freed on return.
  if (!oversize) memset(buffer, 0, internal::kLineBufferSize);
}

void BaseLog::Output(const char* line, int allowed) {
  if (line == nullptr || *line == '\0') return;
  // An output is used only if the options ask for it and the kind of logger allows it.
  const int flags = config_.OutFlag & allowed;
  const size_t length = strlen(line);
  if (flags & kOutFile) WriteToFile(line, length);
  if (flags & kOutConsole) {
    // A program without a console gets one; stdout is pointed at it for every line.
    AllocConsole();
    if (freopen("CONOUT$", "w+t", stdout) != nullptr) {
      fputs(line, stdout);
      fflush(stdout);
    }
  }
  if (flags & kOutRemote) {
    internal::QueueRemote(&State().remote_text, name_, std::string(line, length));
  }
  if (flags & kOutDebugger) OutputDebugStringA(line);
}

// ---- the three kinds ----

CMVLog::CMVLog(const std::string& name, bool enabled) : BaseLog(kLogText, name, enabled) {}

// A disabled logger returns before any formatting. Running out of memory while formatting still
// writes the line with its prefix and an empty body, whereas a failure in WriteTextLine loses it.
// The caller keeps ownership of args and ends it.
void CMVLog::WriteWide(const char* source, const char* function, int line, const wchar_t* format,
                       va_list args) {
  if (!GetConfig().Enable) return;
  try {
    std::string text;
    try {
      text = WideToNarrow(CP_ACP, FormatWide(format, args));
    } catch (const std::bad_alloc&) {
      text.clear();  // written as an empty text
    }
    WriteTextLine(text, source, function, line, kOutFile | kOutConsole | kOutRemote | kOutDebugger);
  } catch (...) {
    // A line that cannot be written is lost; logging never throws into its caller.
  }
}

void CMVLog::Log(const char* source, const char* function, int line, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // WriteWide lets no exception out, so va_end is reached.
  WriteWide(source, function, line, format, args);
  va_end(args);
}

void CMVLog::LogW(const char* source, const char* function, int line, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  WriteWide(source, function, line, format, args);
  va_end(args);
}

// The narrow text is written without conversion. Unlike in WriteWide, a failed allocation during
// formatting loses the whole line. The catch sits before va_end so that it runs in either case.
void CMVLog::LogA(const char* source, const char* function, int line, const char* format, ...) {
  if (!GetConfig().Enable) return;
  va_list args;
  va_start(args, format);
  try {
    std::string text = FormatNarrow(format, args);
    WriteTextLine(text, source, function, line, kOutFile | kOutConsole | kOutRemote | kOutDebugger);
  } catch (...) {
  }
  va_end(args);
}

MVBinLog::MVBinLog(const std::string& name, bool enabled) : BaseLog(kLogBinary, name, enabled) {}

// Writes the bare bytes with no time, name or line break, so successive records follow each other
// directly in the file. Console and debugger flags have no effect here.
void MVBinLog::LogBinary(const unsigned char* bytes, int length) {
  const LogConfig& config = GetConfig();
  if (!config.Enable || length < 1 || bytes == nullptr) return;
  try {
    if (config.OutFlag & kOutFile) WriteToFile(bytes, static_cast<size_t>(length));
    if (config.OutFlag & kOutRemote) {
      // The string is built with an explicit length, so zero bytes in the data are kept.
      internal::QueueRemote(&State().remote_binary, GetName(),
                            std::string(reinterpret_cast<const char*>(bytes), length));
    }
  } catch (...) {
  }
}

MVFormattedBinLog::MVFormattedBinLog(const std::string& name, bool enabled)
    : BaseLog(kLogHex, name, enabled) {}

// The dump becomes the body of an ordinary text line: the usual prefix stands before the caption,
// and the rows follow below it.
void MVFormattedBinLog::LogHex(const char* source, const char* function, int line,
                               const char* caption, const unsigned char* bytes, int length) {
  if (!GetConfig().Enable || length <= 0 || bytes == nullptr) return;
  try {
    // A hex dump never goes to the debugger output.
    WriteTextLine(FormatHexDump(caption, bytes, length), source, function, line,
                  kOutFile | kOutConsole | kOutRemote);
  } catch (...) {
  }
}

}  // namespace ns_mvutil
