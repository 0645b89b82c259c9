// The logging library: named loggers that write formatted lines to a log file, the console,
// a remote sink and the debugger output.
//
// Start-up, once per program:
//   mvutil_init_log();
//   mvutil_create_logger("app", true, ns_mvutil::kLogText);
//   mvutil_set_log_options("app", 1, 1, 1, 1, 0, 0, nullptr);
//   mvutil_set_log_file_options("app", 0, 1, 0, folder, "app.log");
// Then write lines with MVLOG (below). mvutil_uninit_log() stops the library.
// A program that wants a logger's options to follow an ini file names it with
// mvutil_set_log_config_file (below); the worker then re-reads it every 2000 ms.
// Remote output: see mvutil_remote.h.
//
// Threads: every function here may be called from any thread. A logger object returned by
// mvutil_find_logger may be used only while the caller holds g_mvutil_lock.
// A line that cannot be written is lost; the library's own failures (a log file that cannot
// be opened or written, a worker that cannot start) go to the debugger output, once each.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <ctime>
#include <string>

#include "foundation/log/crit_sec.h"

// The library lock: guards the logger registry, the loggers, the file-handle table, the shared
// line buffer and the remote queues.
extern CCritSec g_mvutil_lock;

namespace ns_mvutil {

// OutFlag bits.
enum : int {
  kOutFile = 1,
  kOutConsole = 2,
  kOutRemote = 4,
  kOutDebugger = 8,
};

// Logger kinds (the `kind` argument of mvutil_create_logger).
enum : int {
  kLogText = 0,
  kLogBinary = 1,
  kLogHex = 2,
};

// The options of one logger.
struct LogConfig {
  bool Enable;                  // nothing is written while false
  int OutFlag;                  // kOut* bits
  bool WithTime;                // local time stamp at the start of a line
  bool WithMillisecond;         // the time stamp carries milliseconds
  bool WithSrcFile;             // source file name and line number
  bool WithFunction;            // with the source, the function name too
  std::string DestUrl;          // remote sink address
  bool Overwrite;               // empty the log file when it is opened
  bool FlushBufferImmediately;  // flush after every file write
  bool GenNewLogFileDaily;      // start a new file at the first write of a new day
  std::string LogFileDir;       // UTF-8; empty: the "log" folder next to the program
  std::string LogFileName;      // UTF-8; empty: <logger name>_<date>_<time>.log / .bl

  LogConfig();
  // Back to the defaults: disabled, console output, time stamp without milliseconds,
  // overwrite, everything else off or empty.
  void Reset();
  bool operator==(const LogConfig& other) const;
  bool operator!=(const LogConfig& other) const { return !(*this == other); }
};

// A named logger. Every member must be called with g_mvutil_lock held.
class BaseLog {
 public:
  virtual ~BaseLog();

  // Text line from a wide format (Windows printf rules: %s is a wide string). Converted to the
  // ANSI code page before it is written.
  virtual void Log(const char* source, const char* function, int line, const wchar_t* format,
                   ...) = 0;
  // Text line from a narrow format.
  virtual void LogA(const char* source, const char* function, int line, const char* format,
                    ...) = 0;
  // Same as Log.
  virtual void LogW(const char* source, const char* function, int line, const wchar_t* format,
                    ...) = 0;
  // Raw bytes (binary loggers).
  virtual void LogBinary(const unsigned char* bytes, int length) = 0;
  // Hex dump of bytes under a caption (hex-dump loggers).
  virtual void LogHex(const char* source, const char* function, int line, const char* caption,
                      const unsigned char* bytes, int length) = 0;

  const LogConfig& GetConfig() const { return config_; }
  // True for text and hex-dump loggers.
  bool IsTextLog() const { return kind_ != kLogBinary; }
  int GetKind() const { return kind_; }
  const std::string& GetName() const { return name_; }
  // The path (UTF-8) the next file write goes to, opened by its wide form; empty until an
  // option call builds it.
  const std::string& GetLogFilePath() const { return log_file_path_; }
  const std::string& GetConfigFilePath() const { return config_file_path_; }
  void SetConfigFilePath(const std::string& path) { config_file_path_ = path; }

  // Stores new options (and forgets the configuration file); rebuilds the log-file path when
  // the file location changed.
  void ApplyOptions(const LogConfig& options);
  // Options read from the configuration file: stored (the file stays named); the log-file path
  // is rebuilt when the file location changed.
  void ApplyConfigFileOptions(const LogConfig& options);
  // True when the path was never built or the folder or file name differ (ignoring case).
  bool NeedReopen(const LogConfig& old_options, const LogConfig& new_options) const;
  // Builds the log-file path from the options; the file is opened at the next write.
  void ReopenLogFile();
  // Reads this logger's section of the configuration file into `options` (keys missing from
  // the file take their defaults). False when the file does not exist; `options` untouched.
  bool LoadConfig(LogConfig* options) const;
  // The handle of the log file, opened on first use; INVALID_HANDLE_VALUE when it cannot be
  // opened (tried again at the next write). Owned by the library's file-handle table.
  HANDLE GetLogFileHandle();
  // True (and the day stamp moved to today) when today's local date differs from the stamp.
  bool CheckNewDay();

 protected:
  BaseLog(int kind, const std::string& name, bool enabled);

  // Writes a formatted text to the outputs of `allowed` (kOut* bits) that OutFlag selects.
  void WriteTextLine(const std::string& text, const char* source, const char* function, int line,
                     int allowed);
  // Prints the line of a text into `buffer` (`size` bytes, room enough for the name, source,
  // function and text and 100 more): time stamp, source file name and function as the options
  // say, the logger's name, the text and "\r\n". `source` and `function` are never null.
  void FormatLogLine(char* buffer, size_t size, const std::string& text, const char* source,
                     const char* function, int line) const;
  // Sends a built line to the selected outputs.
  void Output(const char* line, int allowed);
  // Appends bytes to the log file (opened on first use), flushing when the options say so.
  void WriteToFile(const void* data, size_t length);

 private:
  int kind_;
  LogConfig config_;
  std::string config_file_path_;
  std::string log_file_path_;
  std::string name_;
  struct tm day_stamp_;
  bool file_failure_logged_ = false;  // until the next successful write

  // Logs a failed open or write of the log file (with the last error's text) once.
  void NoteFileFailure(const char* what);
};

class CMVLog : public BaseLog {
 public:
  explicit CMVLog(const std::string& name, bool enabled = false);
  void Log(const char* source, const char* function, int line, const wchar_t* format, ...) override;
  void LogA(const char* source, const char* function, int line, const char* format, ...) override;
  void LogW(const char* source, const char* function, int line, const wchar_t* format,
            ...) override;
  void LogBinary(const unsigned char* bytes, int length) override {}
  void LogHex(const char* source, const char* function, int line, const char* caption,
              const unsigned char* bytes, int length) override {}

 private:
  void WriteWide(const char* source, const char* function, int line, const wchar_t* format,
                 va_list args);
};

class MVBinLog : public BaseLog {
 public:
  explicit MVBinLog(const std::string& name, bool enabled = false);
  void Log(const char*, const char*, int, const wchar_t*, ...) override {}
  void LogA(const char*, const char*, int, const char*, ...) override {}
  void LogW(const char*, const char*, int, const wchar_t*, ...) override {}
  void LogBinary(const unsigned char* bytes, int length) override;
  void LogHex(const char* source, const char* function, int line, const char* caption,
              const unsigned char* bytes, int length) override {}
};

class MVFormattedBinLog : public BaseLog {
 public:
  explicit MVFormattedBinLog(const std::string& name, bool enabled = false);
  void Log(const char*, const char*, int, const wchar_t*, ...) override {}
  void LogA(const char*, const char*, int, const char*, ...) override {}
  void LogW(const char*, const char*, int, const wchar_t*, ...) override {}
  void LogBinary(const unsigned char* bytes, int length) override {}
  void LogHex(const char* source, const char* function, int line, const char* caption,
              const unsigned char* bytes, int length) override;
};

// The hex dump text of `length` bytes: a caption line, rows of 16 hex and character cells.
std::string FormatHexDump(const char* caption, const unsigned char* bytes, int length);

// Formatting with the Windows printf rules (wide %s is a wide string). Empty on a format the
// runtime rejects.
std::wstring FormatWide(const wchar_t* format, va_list args);
std::string FormatNarrow(const char* format, va_list args);

namespace detail {

// A source path with '/' turned into '\\', built at compile time.
template <size_t N>
struct SourcePath {
  char text[N];
};
template <size_t N>
constexpr SourcePath<N> ToBackslashes(const char (&path)[N]) {
  SourcePath<N> result{};
  for (size_t i = 0; i < N; ++i) result.text[i] = path[i] == '/' ? '\\' : path[i];
  return result;
}

// "Class::Method" from a compiler's decorated function signature: return type, parameters,
// qualifiers and template bindings removed.
std::string TrimPrettyFunction(const char* pretty);

// Holds g_mvutil_lock for one scope.
class LibraryLockHold {
 public:
  LibraryLockHold() { g_mvutil_lock.Lock(); }
  ~LibraryLockHold() { g_mvutil_lock.Unlock(); }
  LibraryLockHold(const LibraryLockHold&) = delete;
  LibraryLockHold& operator=(const LibraryLockHold&) = delete;
};

}  // namespace detail
}  // namespace ns_mvutil

extern "C" {
// Starts the library: socket library, line buffer, worker. Nothing when already started; a
// failed start leaves the library stopped, and a later call tries again.
void mvutil_init_log();
// Registers a new logger (kind: 0 text, 1 binary, anything else hex dump) with default options
// and the given Enable. False when the library is not started, the name is null or empty, or a
// logger of that name exists (that one is kept).
bool mvutil_create_logger(const char* name, bool enabled, int kind);
// True when a logger of that name exists.
bool mvutil_logger_exists(const char* name);
// The logger of that name or null. The caller must hold g_mvutil_lock while it uses it.
ns_mvutil::BaseLog* mvutil_find_logger(const char* name);
// Sets the output options of a logger (its file options stay); dest_url may be null.
void mvutil_set_log_options(const char* name, bool enable, int out_flag, bool with_time,
                            bool with_millisecond, bool with_src_file, bool with_function,
                            const char* dest_url);
// Sets the file options of a logger (its output options stay); null texts mean empty. The
// folder and file name are in the ANSI code page.
void mvutil_set_log_file_options(const char* name, bool overwrite, bool flush_immediately,
                                 bool new_file_daily, const char* log_file_dir,
                                 const char* log_file_name);
// The same with wide texts: a folder with characters the ANSI code page lacks keeps them.
void mvutil_set_log_file_options_w(const char* name, bool overwrite, bool flush_immediately,
                                   bool new_file_daily, const wchar_t* log_file_dir,
                                   const wchar_t* log_file_name);
// Names an ini file from which the worker (re)loads the logger's options every 2000 ms: the
// section is the logger's name, the keys are the LogConfig field names, OutFlag is written as
// words ("file|stdout|remote"). A null or empty path stops it; the option calls above stop it
// too. The file is read at the worker's next tick, not here.
void mvutil_set_log_config_file(const char* name, const char* path);
// Stops the library: stops and joins the worker, destroys every logger, closes every log file
// and releases the socket library. Nothing when the library is not started. A later
// mvutil_init_log starts it afresh.
void mvutil_uninit_log();
}

// Log macro: MVLOG("loggerName", L"wide format %s %d", L"text", 42);
// Writes one line through the named text or hex-dump logger's Log, with the project-relative
// source path (backslashes), the qualified function name ("Class::Method") and the line number.
// Holds g_mvutil_lock for the lookup and the write; nothing happens when the logger does not
// exist. The format is wide and follows the Windows printf rules (%s is a wide string).
#define MVLOG(loggerName, format, ...)                                                  \
  do {                                                                                  \
    static constexpr auto mvlog_source_ = ::ns_mvutil::detail::ToBackslashes(__FILE__); \
    static const std::string mvlog_function_ =                                          \
        ::ns_mvutil::detail::TrimPrettyFunction(__PRETTY_FUNCTION__);                   \
    ::ns_mvutil::detail::LibraryLockHold mvlog_hold_;                                   \
    ::ns_mvutil::BaseLog* mvlog_logger_ = ::mvutil_find_logger(loggerName);             \
    if (mvlog_logger_ != nullptr && mvlog_logger_->IsTextLog())                         \
      mvlog_logger_->Log(mvlog_source_.text, mvlog_function_.c_str(), __LINE__, format, \
                         ##__VA_ARGS__);                                                \
  } while (0)
