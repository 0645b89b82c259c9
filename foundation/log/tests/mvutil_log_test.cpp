// The logging library through its C interface, the log macro and the loggers' files.
#include "foundation/log/mvutil_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "foundation/log/mvutil_remote.h"
#include "foundation/log/mvutil_testing.h"
#include "tests/support/test_support.h"

namespace logtest {

// Its log lines name "logtest::MacroProbe::Run".
class MacroProbe {
 public:
  static int Run(const char* logger) {
    // The next statement returns its own line number less one, which is the line of this macro
    // call. The two must stay on adjacent lines, or the expected "(function,line)" text no longer
    // matches.
    MVLOG(logger, L"probe %d", 7);
    return __LINE__ - 1;
  }
};

}  // namespace logtest

namespace ns_mvutil {
namespace {

using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::Widen;
using quenta::test::WriteFileBytes;

// Matches the shape of a stamp, not its value; tests that need exact times set the fake clock
// instead.
const char kStamp[] = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})";

// The time source is a plain function pointer and cannot carry state, so the fake time lives in a
// global that FakeNow copies out.
SYSTEMTIME g_fake_now;
void FakeNow(SYSTEMTIME* now) { *now = g_fake_now; }
// Sets the fake time and installs the clock in one step. Calling it again moves the clock, which
// is how the daily-file and path tests let time pass; LogTest::TearDown puts the system clock
// back.
void SetFakeNow(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                WORD millisecond = 0) {
  g_fake_now = SYSTEMTIME{};
  g_fake_now.wYear = year;
  g_fake_now.wMonth = month;
  g_fake_now.wDay = day;
  g_fake_now.wHour = hour;
  g_fake_now.wMinute = minute;
  g_fake_now.wSecond = second;
  g_fake_now.wMilliseconds = millisecond;
  SetLocalTimeSourceForTesting(&FakeNow);
}

// Cuts at "\r\n" and leaves the line ends out. "a\r\n" gives one line, not a second empty one,
// while an unfinished tail such as the "b" of "a\r\nb" is kept as a last line, so a torn write
// still shows up in the line counts.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Gives each test a freshly started library and its own temporary folder. The folder object
// outlives TearDown, so the library has let go of its files before the folder is removed.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mvutil_init_log();
    dir_ = Narrow(temp_.path());
  }
  void TearDown() override {
    // Stopping comes first: it waits for the worker, so no tick can still be running when the
    // poster, clock and hook are replaced below. Tests that have already stopped the library may
    // come through here again.
    mvutil_uninit_log();
    mvutil_set_remote_log_poster(nullptr);
    SetLocalTimeSourceForTesting(nullptr);
    SetTickHookForTesting(nullptr);
  }

  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }
  std::string Read(const std::string& name) const { return ReadFileBytes(Widen(Path(name))); }
  bool Exists(const std::string& name) const {
    return GetFileAttributesA(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // A text logger writing only to <dir>\<file>, overwritten at opening, without time stamp.
  // Not flushed: the tests read through the system's cache.
  void MakeFileLogger(const char* name, const char* file, int kind = kLogText,
                      bool with_time = false) {
    // A failed ASSERT leaves this helper but not the calling test, which then goes on without the
    // logger; its later checks fail as well.
    ASSERT_TRUE(mvutil_create_logger(name, true, kind));
    // This call does not set a folder, so until the next one the logger's path is the default
    // beside the program. Tests log after both calls.
    mvutil_set_log_options(name, true, kOutFile, with_time, false, false, false, nullptr);
    mvutil_set_log_file_options(name, true, false, false, dir_.c_str(), file);
  }

  ScopedTempDir temp_;
  std::string dir_;
};

// ---- line formats ----

TEST_F(LogTest, LineFormatsFollowTimeSourceAndFunctionOptions) {
  const std::string t = kStamp;
  const struct {
    const char* label;
    bool with_time, with_ms, with_src, with_function;
    const char* source;
    const char* function;
    int line;
    std::string pattern;
  } cases[] = {
      {"time, source, function", true, false, true, true, "dir\\sub\\file.cpp", "Cls::Fn", 42,
       t + R"( file\.cpp\(Cls::Fn,42\) \[fmt\] -> hello)"},
      {"time, source", true, false, true, false, "dir\\sub\\file.cpp", "Cls::Fn", 42,
       t + R"( file\.cpp\(42\) \[fmt\] -> hello)"},
      {"time, function without source", true, false, false, true, "dir\\file.cpp", "Cls::Fn", 42,
       t + R"( \[fmt\] -> hello)"},
      {"time, line 0 hides source", true, false, true, true, "dir\\file.cpp", "Cls::Fn", 0,
       t + R"( \[fmt\] -> hello)"},
      {"time, empty source", true, false, true, true, "", "Cls::Fn", 42,
       t + R"( \[fmt\] -> hello)"},
      {"time with milliseconds", true, true, false, false, "", "", 0,
       t + R"(\.\d{3} \[fmt\] -> hello)"},
      {"no time, source, function", false, false, true, true, "file.cpp", "Cls::Fn", 42,
       R"(file\.cpp\(Cls::Fn,42\) \[fmt\] -> hello)"},
      {"no time, source", false, false, true, false, "a\\file.cpp", "Cls::Fn", 9,
       R"(file\.cpp\(9\) \[fmt\] -> hello)"},
      {"no time, nothing", false, false, false, false, "a\\file.cpp", "Cls::Fn", 9,
       R"(\[fmt\] -> hello)"},
      {"empty function", false, false, true, true, "a\\file.cpp", "", 9,
       R"(file\.cpp\(9\) \[fmt\] -> hello)"},
      {"forward slashes are no folders", false, false, true, false, "a/b/c.cpp", "", 3,
       R"(a/b/c\.cpp\(3\) \[fmt\] -> hello)"},
      {"trailing backslash", false, false, true, false, "a\\", "", 3, R"(\(3\) \[fmt\] -> hello)"},
  };
  MakeFileLogger("fmt", "fmt.log");
  size_t expected_lines = 0;
  // One logger and one file serve all cases. The option call changes the line format and leaves
  // the file options alone, so the lines pile up and the newest is the one to check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    mvutil_set_log_options("fmt", true, kOutFile, c.with_time, c.with_ms, c.with_src,
                           c.with_function, nullptr);
    {
      // mvutil_find_logger returns a bare pointer into the library's registry, so the lock is held
      // for as long as the pointer is used. It is released before the file is read.
      detail::LibraryLockHold hold;
      mvutil_find_logger("fmt")->Log(c.source, c.function, c.line, L"%s", L"hello");
    }
    const std::string text = Read("fmt.log");
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::vector<std::string> lines = SplitLines(text);
    // Counting up by one per case proves that the call wrote exactly one line, neither none nor a
    // split one.
    ASSERT_EQ(lines.size(), ++expected_lines);
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(c.pattern))) << lines.back();
  }
}

TEST_F(LogTest, TimeStampIsLocalTimeZeroPadded) {
  // Single-digit fields and 12 milliseconds make missing padding visible: the stamp must end in
  // ".012", not ".12".
  SetFakeNow(2026, 3, 5, 7, 8, 9, 12);
  MakeFileLogger("ts", "ts.log", kLogText, true);
  MVLOG("ts", L"a");
  mvutil_set_log_options("ts", true, kOutFile, true, true, false, false, nullptr);
  MVLOG("ts", L"b");
  EXPECT_EQ(Read("ts.log"),
            "2026-03-05 07:08:09 [ts] -> a\r\n"
            "2026-03-05 07:08:09.012 [ts] -> b\r\n");
}

TEST_F(LogTest, MacroGivesQualifiedFunctionAndSourceFile) {
  MakeFileLogger("macro", "macro.log");
  mvutil_set_log_options("macro", true, kOutFile, false, false, true, true, nullptr);
  // The probe reports the line of its own macro call, so the expected text follows when code above
  // it moves.
  const int line = logtest::MacroProbe::Run("macro");
  EXPECT_EQ(Read("macro.log"), "mvutil_log_test.cpp(logtest::MacroProbe::Run," +
                                   std::to_string(line) + ") [macro] -> probe 7\r\n");
  // The whole project-relative path reaches the logger, with backslashes.
  static constexpr auto source = detail::ToBackslashes(__FILE__);
  EXPECT_STREQ(source.text, "foundation\\log\\tests\\mvutil_log_test.cpp");
}

// Signatures as the compiler writes them, for the trimming below.
struct Probe {
  Probe() : ctor(__PRETTY_FUNCTION__) {}
  std::string ctor;
  std::string Const() const { return __PRETTY_FUNCTION__; }
  static std::string Static(int, const char*) { return __PRETTY_FUNCTION__; }
  // The name itself contains "()", so a trimmer that cut at the first parenthesis would return
  // "operator" here.
  std::string operator()(int) { return __PRETTY_FUNCTION__; }
  bool operator<(const Probe&) const { return false; }
  // The return type holds blanks, commas and nested angle brackets, and the signature of a
  // template carries a trailing list of its arguments; neither may end up in the name.
  template <typename T>
  std::map<T, std::vector<T>> Templated(T) {
    pretty = __PRETTY_FUNCTION__;
    return {};
  }
  std::string pretty;
};
// The parameter type brings parentheses of its own, so the one that opens the parameter list has
// to be told apart from those inside it.
std::string FreeFunction(void (*)(int)) { return __PRETTY_FUNCTION__; }

TEST(TrimPrettyFunction, KeepsTheQualifiedName) {
  Probe probe;
  // Must run before the table is built, because the table copies probe.pretty, which this call
  // fills.
  probe.Templated<int>(1);
  // The first rows use signatures from the compiler in use, the later ones fixed texts for shapes
  // that are awkward to produce. A blank does not always end the return type: in "operator bool"
  // and "A<B, C>" it belongs to the name. Lambda parts are dropped, so a line logged inside a
  // lambda names the function around it.
  const struct {
    std::string pretty;
    const char* expected;
  } cases[] = {
      {probe.ctor, "ns_mvutil::{anonymous}::Probe::Probe"},
      {probe.Const(), "ns_mvutil::{anonymous}::Probe::Const"},
      {Probe::Static(0, ""), "ns_mvutil::{anonymous}::Probe::Static"},
      {probe(1), "ns_mvutil::{anonymous}::Probe::operator()"},
      {probe.pretty, "ns_mvutil::{anonymous}::Probe::Templated"},
      {FreeFunction(nullptr), "ns_mvutil::{anonymous}::FreeFunction"},
      {"bool Foo::operator<(const Foo&) const", "Foo::operator<"},
      {"Foo::operator bool() const", "Foo::operator bool"},
      {"int main()", "main"},
      {"Foo::Run()::<lambda(int)>", "Foo::Run"},
      {"void Foo::Run() const::<lambda()>::<lambda()>", "Foo::Run"},
      {"void A<B, C>::Run(int) [with B = int; C = char]", "A<B, C>::Run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pretty);
    EXPECT_EQ(detail::TrimPrettyFunction(c.pretty.c_str()), c.expected);
  }
}

// ---- text formatting ----

TEST_F(LogTest, WideFormatKeepsTheWindowsMeaning) {
  MakeFileLogger("wide", "wide.log");
  // In a wide Windows format %s and %ls take wide text, while %S and %hs take narrow text.
  // Standard C reads a plain %s as narrow, so this line fails if the formatting goes through a
  // function with that meaning.
  MVLOG("wide", L"%s|%d|%S|%hs|%I64d|%ls", L"wide", 7, "narrow", "short", 1234567890123LL, L"long");
  const std::wstring big(3000, L'w');  // beyond the first 1024-character attempt
  MVLOG("wide", L"[%s]", big.c_str());
  {
    detail::LibraryLockHold hold;
    // In the narrow call %s means narrow text again, the reverse of the wide calls around it.
    mvutil_find_logger("wide")->LogA("", "", 0, "%s-%d", "narrow", 5);
    mvutil_find_logger("wide")->LogW("", "", 0, L"%s", L"via LogW");
  }
  EXPECT_EQ(Read("wide.log"),
            "[wide] -> wide|7|narrow|short|1234567890123|long\r\n"
            "[wide] -> [" +
                std::string(3000, 'w') +
                "]\r\n"
                "[wide] -> narrow-5\r\n"
                "[wide] -> via LogW\r\n");
}

TEST_F(LogTest, WideTextIsConvertedToTheAnsiCodePage) {
  // The expected bytes hold for code page 1252 alone: there the accented letter is the single byte
  // E9, and the Chinese character has no place and becomes "?".
  if (GetACP() != 1252) GTEST_SKIP() << "needs code page 1252, have " << GetACP();
  MakeFileLogger("acp", "acp.log");
  MVLOG("acp", L"caf\u00e9 \u4e2d");
  EXPECT_EQ(Read("acp.log"), "[acp] -> caf\xE9 ?\r\n");
}

TEST_F(LogTest, LineBufferBoundaryKeepsLinesIntact) {
  // Needed size = name (1) + source (0) + function (0) + text + 100.
  MakeFileLogger("b", "b.log");
  const std::wstring fits(3995, L'f');  // needed 4096: the shared buffer
  const std::wstring over(3996, L'o');  // needed 4097: a buffer of its own
  const std::wstring huge(20000, L'h');
  // The counter keeps running across tests, so the checks compare it with its value at this point
  // instead of with zero.
  const size_t before = OversizeLineCountForTesting();
  {
    detail::LibraryLockHold hold;
    BaseLog* logger = mvutil_find_logger("b");
    logger->Log("", "", 0, L"%s", fits.c_str());
    EXPECT_EQ(OversizeLineCountForTesting(), before);
    logger->Log("", "", 0, L"%s", over.c_str());
    EXPECT_EQ(OversizeLineCountForTesting(), before + 1);
    logger->Log("", "", 0, L"%s", huge.c_str());
    // A short line after the oversize ones shows that the shared buffer is still usable and that
    // nothing of the long text leaks into the next line.
    logger->Log("", "", 0, L"short");
  }
  EXPECT_EQ(Read("b.log"), "[b] -> " + std::string(3995, 'f') + "\r\n" + "[b] -> " +
                               std::string(3996, 'o') + "\r\n" + "[b] -> " +
                               std::string(20000, 'h') + "\r\n" + "[b] -> short\r\n");
}

TEST_F(LogTest, ManyThreadsThroughTheMacroWriteIntactLines) {
  MakeFileLogger("mt", "mt.log", kLogText, true);
  mvutil_set_log_options("mt", true, kOutFile, true, true, true, true, nullptr);
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each thread writes its own letter, 'a' to 'h', and the length follows from i: 5000
      // characters for i = 50, 7 * 7 = 49 for i = 7. The reader can thus work out the exact
      // payload from t and i, and a foreign character in a line shows that two threads mixed.
      for (int i = 0; i < kLines; ++i) {
        // Every 50th line needs a buffer of its own.
        const std::wstring payload(i % 50 == 0 ? 5000 : i * 7 % 300, L'a' + t);
        MVLOG("mt", L"t%d i%d %s", t, i, payload.c_str());
      }
    });
  }
  for (auto& thread : threads) thread.join();

  // The head by pattern; the long payload by plain comparison (std::regex recurses per
  // character).
  const std::regex head(std::string(kStamp) +
                        R"(\.\d{3} mvutil_log_test\.cpp\()"
                        R"(ns_mvutil::\{anonymous\}::)"
                        R"(LogTest_ManyThreadsThroughTheMacroWriteIntactLines_Test::TestBody)"
                        R"(,\d+\) \[mt\])");
  // Counts how often each pair of thread and index turns up. The order between threads is left
  // open; a lost line would leave a 0 and a doubled one a 2.
  std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kLines, 0));
  const std::string text = Read("mt.log");
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  for (const std::string& line : lines) {
    const size_t arrow = line.find(" -> ");
    ASSERT_NE(arrow, std::string::npos) << line.substr(0, 200);
    ASSERT_TRUE(std::regex_match(line.substr(0, arrow), head)) << line.substr(0, 200);
    int t = -1, i = -1, used = 0;
    // %n stores how many characters were read so far and does not count towards the result, hence
    // 2 and not 3. The blank before it skips the separator, so the payload starts at arrow + used.
    ASSERT_EQ(sscanf(line.c_str() + arrow, " -> t%d i%d %n", &t, &i, &used), 2) << line;
    // Has to come before the counting below, since t and i index the table.
    ASSERT_TRUE(t >= 0 && t < kThreads && i >= 0 && i < kLines) << line;
    EXPECT_EQ(line.substr(arrow + used), std::string(i % 50 == 0 ? 5000 : i * 7 % 300, 'a' + t));
    ++seen[t][i];
  }
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[t][i], 1) << t << "/" << i;
  }
}

// ---- hex dumps and binary records ----

TEST_F(LogTest, HexDumpOfTwentyBytes) {
  MakeFileLogger("hex", "hex.log", kLogHex);
  // Twenty bytes make one full row of 16 and a rest of 4, and they include zero, 0x7F and values
  // above it, which the text column must show as "..".
  const unsigned char bytes[20] = {'H', 'e', 'l', 'l',  'o',  ',',  ' ',  'W',  'o', 'r',
                                   'l', 'd', '!', 0x00, 0x01, 0x7F, 0x80, 0xFF, 'A', 'B'};
  {
    detail::LibraryLockHold hold;
    mvutil_find_logger("hex")->LogHex("x.cpp", "F", 1, "cap", bytes, 20);
    mvutil_find_logger("hex")->LogHex("x.cpp", "F", 1, "none", bytes, 0);  // nothing
  }
  // The hex column is 49 characters wide: 16 cells of three and one blank. The second row has 4
  // cells, 12 characters, so 37 blanks bring its text column under the first. The last text cell
  // of a full row is two characters wide instead of three. The final empty line arises because the
  // dump ends its last row itself and the logger then adds its usual line end.
  const std::string expected =
      "[hex] -> cap(20 bytes)\r\n"
      "48 65 6C 6C 6F 2C 20 57 6F 72 6C 64 21 00 01 7F  "
      "H  e  l  l  o  ,     W  o  r  l  d  !  .. .. ..\r\n"
      "80 FF 41 42                                      "
      ".. .. A  B  "
      "\r\n"
      "\r\n";
  EXPECT_EQ(Read("hex.log"), expected);
}

TEST(HexDump, FullRowEndsWithItsOwnLineEnd) {
  const unsigned char bytes[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                   '8', '9', 'a', 'b', 'c', 'd', 'e', '~'};
  // With exactly 16 bytes the row's own line end is followed by the one that closes the dump,
  // which gives an empty line. The one-byte dump below ends in a partial row and has the closing
  // one alone.
  EXPECT_EQ(FormatHexDump("c", bytes, 16),
            "c(16 bytes)\r\n"
            "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 7E  "
            "0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  ~ \r\n"
            "\r\n");
  EXPECT_EQ(FormatHexDump("", bytes, 1),
            "(1 bytes)\r\n"
            "30                                               0  \r\n");
}

TEST_F(LogTest, BinaryLoggerWritesRawBytesToAGeneratedName) {
  // The generated file name contains the date and time, so the clock must be fixed before the
  // logger gets its options.
  SetFakeNow(2026, 3, 5, 7, 8, 9);
  ASSERT_TRUE(mvutil_create_logger("bin", true, kLogBinary));
  mvutil_set_log_options("bin", true, kOutFile, true, true, true, true, nullptr);
  mvutil_set_log_file_options("bin", true, false, false, dir_.c_str(), nullptr);
  // The length is passed explicitly because the record starts with a zero byte, which would end a
  // C string at once. The "\r\n" and 0xFF inside show that no text translation takes place.
  const std::string record("\x00\x01\r\n\xFFz", 6);
  {
    detail::LibraryLockHold hold;
    BaseLog* logger = mvutil_find_logger("bin");
    EXPECT_FALSE(logger->IsTextLog());
    EXPECT_EQ(logger->GetLogFilePath(), Path("bin_20260305_070809.bl"));
    logger->LogBinary(reinterpret_cast<const unsigned char*>(record.data()), 6);
    // An empty record and a text call must both leave the file untouched, as must the macro call
    // further down; the final comparison expects the six bytes and nothing else, not even a stamp,
    // although the time and source options are on.
    logger->LogBinary(reinterpret_cast<const unsigned char*>(record.data()), 0);
    logger->Log("a.cpp", "F", 1, L"text is ignored");
  }
  MVLOG("bin", L"not a text logger");
  EXPECT_EQ(Read("bin_20260305_070809.bl"), record);
}

// ---- files ----

TEST_F(LogTest, LoggersWithOnePathShareOneHandle) {
  MakeFileLogger("one", "shared.log");
  MakeFileLogger("two", "shared.log");
  MVLOG("one", L"1");
  MVLOG("two", L"2");
  MVLOG("one", L"3");
  EXPECT_EQ(Read("shared.log"), "[one] -> 1\r\n[two] -> 2\r\n[one] -> 3\r\n");
  EXPECT_EQ(OpenLogFileCountForTesting(), 1u);
}

// Bytes whose every 4-byte group holds its own offset, so a wrong cut shows.
std::string Numbered(size_t size) {
  std::string bytes(size, '\0');
  // Copies the low four bytes of the offset, as Windows targets are little-endian. A size that is
  // no multiple of four leaves its last bytes zero: 10 MiB less one byte ends in three zeros.
  for (size_t i = 0; i + 4 <= size; i += 4) memcpy(&bytes[i], &i, 4);
  return bytes;
}

TEST_F(LogTest, LargeFileIsCutToItsLastFiveMiBWhenOpened) {
  constexpr size_t kMiB = 1024 * 1024;
  // The limit is inclusive: exactly 10 MiB is cut, one byte less is kept whole. With overwrite the
  // old content goes entirely, so there is nothing to cut. From 12 MiB the part starting at offset
  // 7 MiB remains.
  const struct {
    const char* name;
    size_t size;
    bool overwrite;
    bool cut;
    bool held;  // a log viewer has the file open (sharing everything)
  } cases[] = {
      {"twelve", 12 * kMiB, false, true, false},     {"ten", 10 * kMiB, false, true, false},
      {"under", 10 * kMiB - 1, false, false, false}, {"empty", 12 * kMiB, true, false, false},
      {"held", 12 * kMiB, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".log";
    const std::string original = Numbered(c.size);
    ASSERT_TRUE(WriteFileBytes(Widen(Path(file)), original));
    ASSERT_TRUE(mvutil_create_logger(c.name, true, kLogText));
    mvutil_set_log_options(c.name, true, kOutFile, false, false, false, false, nullptr);
    mvutil_set_log_file_options(c.name, c.overwrite, false, false, dir_.c_str(), file.c_str());
    HANDLE viewer = INVALID_HANDLE_VALUE;
    if (c.held) {
      // The handle is opened before the line is logged and closed after it, so the cut has to
      // succeed while another reader holds the file.
      viewer = CreateFileW(Widen(Path(file)).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    }
    MVLOG(c.name, L"new");
    if (viewer != INVALID_HANDLE_VALUE) CloseHandle(viewer);
    const std::string line = "[" + std::string(c.name) + "] -> new\r\n";
    const std::string kept = c.overwrite ? std::string()
                             : c.cut     ? original.substr(c.size - 5 * kMiB)
                                         : original;
    const std::string text = Read(file);
    ASSERT_EQ(text.size(), kept.size() + line.size());
    // A plain truth check instead of EXPECT_EQ, which would print megabytes of binary text on a
    // mismatch.
    EXPECT_TRUE(text.compare(0, kept.size(), kept) == 0);
    EXPECT_EQ(text.substr(kept.size()), line);
  }
}

TEST_F(LogTest, AppendsToAnExistingFileWithoutOverwrite) {
  ASSERT_TRUE(WriteFileBytes(Widen(Path("old.log")), "before\r\n"));
  ASSERT_TRUE(mvutil_create_logger("app", true, kLogText));
  mvutil_set_log_options("app", true, kOutFile, false, false, false, false, nullptr);
  mvutil_set_log_file_options("app", false, true, false, dir_.c_str(), "old.log");
  MVLOG("app", L"after");
  EXPECT_EQ(Read("old.log"), "before\r\n[app] -> after\r\n");
}

// A folder no ANSI code page holds (Chinese and Thai together) keeps its name: the wide entry
// point and the program's default folder reach it, and a narrow folder in the code page still
// works beside it.
TEST_F(LogTest, FoldersBeyondTheCodePageKeepTheirNames) {
  const std::wstring folder = temp_.path() + L"\\日志ไทย";
  ASSERT_TRUE(mvutil_create_logger("wide", true, kLogText));
  mvutil_set_log_options("wide", true, kOutFile, false, false, false, false, nullptr);
  // The folder is given with a trailing backslash here and the expected path has a single one, so
  // the join must not double it.
  mvutil_set_log_file_options_w("wide", true, false, false, (folder + L"\\").c_str(), L"文件.log");
  MVLOG("wide", L"x");
  EXPECT_EQ(ReadFileBytes(folder + L"\\文件.log"), "[wide] -> x\r\n");
  EXPECT_EQ(Widen(mvutil_find_logger("wide")->GetLogFilePath()), folder + L"\\文件.log");

  ASSERT_TRUE(mvutil_create_logger("narrow", true, kLogText));
  mvutil_set_log_options("narrow", true, kOutFile, false, false, false, false, nullptr);
  mvutil_set_log_file_options("narrow", true, false, false, dir_.c_str(), "n.log");
  MVLOG("narrow", L"y");
  EXPECT_EQ(Read("n.log"), "[narrow] -> y\r\n");
}

TEST_F(LogTest, MissingFoldersAreCreated) {
  // Three levels are missing at once, so creating the last folder alone would not be enough.
  const std::string deep = Path("a\\b\\c");
  ASSERT_TRUE(mvutil_create_logger("deep", true, kLogText));
  mvutil_set_log_options("deep", true, kOutFile, false, false, false, false, nullptr);
  mvutil_set_log_file_options("deep", true, false, false, (deep + "\\").c_str(), "d.log");
  MVLOG("deep", L"x");
  EXPECT_EQ(Read("a\\b\\c\\d.log"), "[deep] -> x\r\n");
}

TEST_F(LogTest, PathIsRebuiltOnlyWhenFolderOrNameChange) {
  SetFakeNow(2026, 1, 2, 3, 4, 5);
  ASSERT_TRUE(mvutil_create_logger("re", true, kLogText));
  mvutil_set_log_options("re", true, kOutFile, false, false, false, false, nullptr);
  // Takes the lock for each look at the path, so the option calls between the looks run without
  // it.
  auto path = [] {
    detail::LibraryLockHold hold;
    return mvutil_find_logger("re")->GetLogFilePath();
  };
  // The first option call builds the default path next to the program.
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string folder(program);
  folder.erase(folder.find_last_of('\\'));
  EXPECT_EQ(path(), folder + "\\log\\re_20260102_030405.log");

  mvutil_set_log_file_options("re", true, false, false, dir_.c_str(), nullptr);
  EXPECT_EQ(path(), Path("re_20260102_030405.log"));
  // The clock moves one second so that a needless rebuild would show: the name would end in
  // 030406. The options set next, a time flag and an address, do not belong to the path, so it
  // must still end in 030405.
  SetFakeNow(2026, 1, 2, 3, 4, 6);
  mvutil_set_log_options("re", true, kOutFile, true, false, false, false, "http://x/");
  EXPECT_EQ(path(), Path("re_20260102_030405.log"));
  // Windows folder names ignore case, so the same folder in capitals counts as unchanged and
  // neither its spelling nor the generated time may alter the path.
  std::string upper = dir_;
  for (auto& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  mvutil_set_log_file_options("re", true, false, false, upper.c_str(), nullptr);
  EXPECT_EQ(path(), Path("re_20260102_030405.log"));  // same folder in other case
  mvutil_set_log_file_options("re", true, false, false, dir_.c_str(), "named.log");
  EXPECT_EQ(path(), Path("named.log"));
}

TEST_F(LogTest, DailyFilesStartAtTheFirstWriteOfANewDay) {
  SetFakeNow(2026, 1, 31, 23, 59, 58);
  ASSERT_TRUE(mvutil_create_logger("day", true, kLogText));
  mvutil_set_log_options("day", true, kOutFile, false, false, false, false, nullptr);
  mvutil_set_log_file_options("day", true, false, true, dir_.c_str(), nullptr);
  MVLOG("day", L"first");
  // One second before midnight the date is still the same, so the line must join the first file;
  // the time of day alone starts no new one.
  SetFakeNow(2026, 1, 31, 23, 59, 59);
  MVLOG("day", L"same day");
  // The new file is named after the moment of the first write on the new day, 00:00:03, and not
  // after midnight.
  SetFakeNow(2026, 2, 1, 0, 0, 3);
  MVLOG("day", L"next day");
  EXPECT_EQ(Read("day_20260131_235958.log"), "[day] -> first\r\n[day] -> same day\r\n");
  EXPECT_EQ(Read("day_20260201_000003.log"), "[day] -> next day\r\n");
  EXPECT_EQ(OpenLogFileCountForTesting(), 1u);  // the old day's file is closed
}

// ---- registry and options ----

TEST_F(LogTest, DisabledLoggerWritesNothingUntilEnabled) {
  ASSERT_TRUE(mvutil_create_logger("off", false, kLogText));
  mvutil_set_log_file_options("off", true, true, false, dir_.c_str(), "off.log");
  {
    detail::LibraryLockHold hold;
    EXPECT_FALSE(mvutil_find_logger("off")->GetConfig().Enable);
    // The output defaults to the console, so naming a file is not enough to get one; the option
    // call below has to choose kOutFile.
    EXPECT_EQ(mvutil_find_logger("off")->GetConfig().OutFlag, kOutConsole);
  }
  // The file output is selected while the logger stays disabled, which shows that Enable alone
  // holds the line back and that no file is created for it.
  mvutil_set_log_options("off", false, kOutFile, false, false, false, false, nullptr);
  MVLOG("off", L"quiet");
  EXPECT_FALSE(Exists("off.log"));
  mvutil_set_log_options("off", true, kOutFile, false, false, false, false, nullptr);
  MVLOG("off", L"loud");
  EXPECT_EQ(Read("off.log"), "[off] -> loud\r\n");
}

TEST_F(LogTest, CreateKeepsTheFirstLoggerOfAName) {
  EXPECT_TRUE(mvutil_create_logger("dup", true, kLogText));
  // The second call asks for another kind and another state; the checks below show that neither
  // reaches the existing logger. Names compare with case, so "Dup" is unknown.
  EXPECT_FALSE(mvutil_create_logger("dup", false, kLogBinary));
  EXPECT_FALSE(mvutil_create_logger("", true, kLogText));
  EXPECT_FALSE(mvutil_create_logger(nullptr, true, kLogText));
  EXPECT_TRUE(mvutil_create_logger("other", true, 7));  // any other kind: hex dump
  EXPECT_TRUE(mvutil_logger_exists("dup"));
  EXPECT_FALSE(mvutil_logger_exists("Dup"));
  EXPECT_FALSE(mvutil_logger_exists(""));
  EXPECT_FALSE(mvutil_logger_exists(nullptr));
  detail::LibraryLockHold hold;
  EXPECT_TRUE(mvutil_find_logger("dup")->IsTextLog());
  EXPECT_EQ(mvutil_find_logger("dup")->GetKind(), kLogText);
  EXPECT_TRUE(mvutil_find_logger("dup")->GetConfig().Enable);
  EXPECT_EQ(mvutil_find_logger("other")->GetKind(), kLogHex);
  EXPECT_EQ(mvutil_find_logger("nobody"), nullptr);
}

TEST_F(LogTest, OptionCallsKeepTheOtherGroupOfOptions) {
  ASSERT_TRUE(mvutil_create_logger("opt", false, kLogText));
  // The options come in two groups set by separate calls. Setting the file group first and the
  // other one second shows that the later call leaves the earlier values in place.
  mvutil_set_log_file_options("opt", false, true, true, "C:\\d", "f.log");
  mvutil_set_log_options("opt", true, kOutFile | kOutRemote, false, true, true, true, "http://h/");
  LogConfig expected;
  expected.Enable = true;
  expected.OutFlag = kOutFile | kOutRemote;
  expected.WithTime = false;
  expected.WithMillisecond = true;
  expected.WithSrcFile = true;
  expected.WithFunction = true;
  expected.DestUrl = "http://h/";
  expected.Overwrite = false;
  expected.FlushBufferImmediately = true;
  expected.GenNewLogFileDaily = true;
  expected.LogFileDir = "C:\\d";
  expected.LogFileName = "f.log";
  {
    detail::LibraryLockHold hold;
    EXPECT_TRUE(mvutil_find_logger("opt")->GetConfig() == expected);
  }
  // A null text clears the stored one instead of keeping it: address, folder and file name must
  // all come back empty, while the flags passed again stay as they were.
  mvutil_set_log_options("opt", true, kOutFile, false, true, true, true, nullptr);
  mvutil_set_log_file_options("opt", false, true, true, nullptr, nullptr);
  expected.OutFlag = kOutFile;
  expected.DestUrl.clear();
  expected.LogFileDir.clear();
  expected.LogFileName.clear();
  detail::LibraryLockHold hold;
  EXPECT_TRUE(mvutil_find_logger("opt")->GetConfig() == expected);
  // Runs while this thread still holds the library lock, so the lock has to be re-entrant; the
  // macro calls under a hold in the remote tests rely on the same.
  mvutil_set_log_options("nobody", true, 1, true, true, true, true, nullptr);  // ignored
}

TEST(LogConfigValues, DefaultsAndEquality) {
  LogConfig config;
  EXPECT_FALSE(config.Enable);
  EXPECT_EQ(config.OutFlag, 2);
  EXPECT_TRUE(config.WithTime);
  EXPECT_FALSE(config.WithMillisecond || config.WithSrcFile || config.WithFunction);
  EXPECT_TRUE(config.Overwrite);
  EXPECT_FALSE(config.FlushBufferImmediately || config.GenNewLogFileDaily);
  EXPECT_TRUE(config.DestUrl.empty() && config.LogFileDir.empty() && config.LogFileName.empty());
  LogConfig other;
  other.LogFileDir = "X";
  EXPECT_TRUE(config != other);
  // Differs from other in case alone. This comparison is stricter than the one that decides about
  // rebuilding a path, where the same folder in capitals counts as equal.
  config.LogFileDir = "x";
  EXPECT_TRUE(config != other);  // strings compare with case
  config.LogFileDir = "X";
  EXPECT_TRUE(config == other);
  other.Reset();
  EXPECT_TRUE(other == LogConfig());
}

// ---- configuration file ----

TEST_F(LogTest, ConfigurationFileSetsOptionsAtTheTick) {
  ASSERT_TRUE(mvutil_create_logger("cfg", false, kLogText));
  const std::wstring ini = temp_.Join(L"cfg.ini");
  ASSERT_TRUE(WriteFileBytes(ini, "[cfg]\nEnable=1\nOutFlag=file\nWithTime=0\nLogFileDir=" + dir_ +
                                      "\nLogFileName=one.log\nOverwrite=0\n"));
  mvutil_set_log_config_file("cfg", Narrow(ini).c_str());
  // Running a tick by hand applies the file at once instead of waiting up to 2000 ms for the
  // worker. Should the worker tick first, the result is the same.
  mvutil_log_tick();
  MVLOG("cfg", L"a");
  EXPECT_EQ(Read("one.log"), "[cfg] -> a\r\n");
  {
    detail::LibraryLockHold hold;
    const LogConfig& config = mvutil_find_logger("cfg")->GetConfig();
    EXPECT_EQ(config.OutFlag, kOutFile);
    // The file does not name this key or the flush key, so both must show their defaults after the
    // load.
    EXPECT_FALSE(config.WithMillisecond);
    EXPECT_FALSE(config.Overwrite);
    EXPECT_FALSE(config.FlushBufferImmediately);
  }

  // A changed file is read again; a new file name moves the output.
  ASSERT_TRUE(WriteFileBytes(ini, "[cfg]\nEnable=1\nOutFlag=file\nWithTime=0\nLogFileDir=" + dir_ +
                                      "\nLogFileName=two.log\n"));
  mvutil_log_tick();
  MVLOG("cfg", L"b");
  EXPECT_EQ(Read("two.log"), "[cfg] -> b\r\n");

  // A missing file leaves the options as they are.
  DeleteFileW(ini.c_str());
  mvutil_log_tick();
  MVLOG("cfg", L"c");
  EXPECT_EQ(Read("two.log"), "[cfg] -> b\r\n[cfg] -> c\r\n");

  // A file held by its writer is not read: the options stay as they are. An option call
  // forgets the file, so once it is let go its content no longer counts.
  {
    // Share mode 0 makes other attempts to open the file fail until the handle closes at the end
    // of this block. The text written here would disable the logger, so the lines "held" and "d"
    // appear only if it is not applied.
    quenta::ScopedHandle writer(CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer.valid());
    const std::string text = "[cfg]\nEnable=0\n";
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(writer.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    mvutil_log_tick();
    MVLOG("cfg", L"held");
    mvutil_set_log_options("cfg", true, kOutFile, false, false, false, false, nullptr);
  }
  EXPECT_EQ(Read("two.log"), "[cfg] -> b\r\n[cfg] -> c\r\n[cfg] -> held\r\n");
  mvutil_log_tick();
  MVLOG("cfg", L"d");
  EXPECT_EQ(Read("two.log"), "[cfg] -> b\r\n[cfg] -> c\r\n[cfg] -> held\r\n[cfg] -> d\r\n");
}

TEST_F(LogTest, ConfigurationFileKeysTakeTheirDefaults) {
  ASSERT_TRUE(mvutil_create_logger("d", false, kLogText));
  const std::wstring ini = temp_.Join(L"d.ini");
  // The keys under [other] differ from the defaults, so taking them from the wrong section would
  // show. Enable=2 checks that a non-zero number counts as true.
  ASSERT_TRUE(WriteFileBytes(ini, "[other]\nWithTime=0\nOverwrite=0\n[d]\nEnable=2\n"));
  detail::LibraryLockHold hold;
  BaseLog* logger = mvutil_find_logger("d");
  LogConfig loaded;
  // A value no load would produce: it must survive the failed load, which leaves the target alone,
  // and be replaced by the successful one.
  loaded.OutFlag = 99;
  EXPECT_FALSE(logger->LoadConfig(&loaded));  // no file named yet
  EXPECT_EQ(loaded.OutFlag, 99);
  logger->SetConfigFilePath(Narrow(ini));
  ASSERT_TRUE(logger->LoadConfig(&loaded));
  LogConfig expected;
  expected.Enable = true;
  EXPECT_TRUE(loaded == expected);  // OutFlag "stdout", WithTime 1, Overwrite 1, rest off
}

TEST_F(LogTest, WorkerReloadsTheConfigurationFileBySelf) {
  ASSERT_TRUE(mvutil_create_logger("auto", false, kLogText));
  const std::wstring ini = temp_.Join(L"auto.ini");
  ASSERT_TRUE(
      WriteFileBytes(ini, "[auto]\nEnable=1\nOutFlag=FILE|remote\nDestUrl=http://h:81/p\n"));
  mvutil_set_log_config_file("auto", Narrow(ini).c_str());
  bool applied = false;
  for (int i = 0; i < 60 && !applied; ++i) {  // the worker ticks every 2000 ms
    Sleep(100);
    // The hold lasts for one look and ends with the loop pass; the sleep above runs without it.
    // Holding the lock across the sleep would keep the worker from applying the file.
    detail::LibraryLockHold hold;
    applied = mvutil_find_logger("auto")->GetConfig().Enable;
  }
  ASSERT_TRUE(applied);
  detail::LibraryLockHold hold;
  EXPECT_EQ(mvutil_find_logger("auto")->GetConfig().OutFlag, kOutFile | kOutRemote);
  EXPECT_EQ(mvutil_find_logger("auto")->GetConfig().DestUrl, "http://h:81/p");
  EXPECT_TRUE(mvutil_find_logger("auto")->GetConfig().WithTime);
}

// ---- remote queues ----

std::vector<RemoteLogGroup>* g_posted = nullptr;
// Appends rather than replaces, because the worker's own tick may deliver some groups before the
// test's tick does. The groups are copied, since the vector belongs to the tick.
void CapturePosts(const std::vector<RemoteLogGroup>& groups) {
  g_posted->insert(g_posted->end(), groups.begin(), groups.end());
}

class RemoteTest : public LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    // Set before the poster is installed, because the worker may call the poster from that moment
    // on and it writes through this pointer.
    g_posted = &posted_;
    mvutil_set_remote_log_poster(&CapturePosts);
  }
  void TearDown() override {
    // The base class stops the worker first; clearing the pointer before that could leave a
    // running tick with a null target.
    LogTest::TearDown();
    g_posted = nullptr;
  }
  void MakeRemoteLogger(const char* name, int kind, const char* url) {
    ASSERT_TRUE(mvutil_create_logger(name, true, kind));
    mvutil_set_log_options(name, true, kOutRemote, false, false, false, false, url);
  }
  std::vector<RemoteLogGroup> posted_;
};

TEST_F(RemoteTest, TickGroupsRunsOfOneLoggerTextBeforeBinary) {
  MakeRemoteLogger("A", kLogText, "http://a/");
  MakeRemoteLogger("B", kLogText, "http://b/");
  MakeRemoteLogger("R", kLogBinary, "http://r/");
  MakeRemoteLogger("H", kLogHex, "http://h/");
  const unsigned char raw[3] = {0, 1, 2};
  {
    // One lock hold: the worker's tick cannot split the runs.
    detail::LibraryLockHold hold;
    // Logged first but expected last, since binary groups follow the text groups. The hex logger
    // counts as text and so comes before it.
    mvutil_find_logger("R")->LogBinary(raw, 3);
    MVLOG("A", L"a1");
    MVLOG("A", L"a2");
    MVLOG("A", L"a3");
    MVLOG("B", L"b1");
    MVLOG("A", L"a4");
    MVLOG("A", L"a5");
    mvutil_find_logger("H")->LogHex("", "", 0, "c", raw, 1);
  }
  mvutil_log_tick();
  // The three lines of A, the one of B, the two later ones of A, the hex dump and the record make
  // five groups. The second run of A is not merged into the first, which keeps the order of the
  // lines.
  ASSERT_EQ(posted_.size(), 5u);
  const std::vector<std::string> a13 = {"[A] -> a1\r\n", "[A] -> a2\r\n", "[A] -> a3\r\n"};
  EXPECT_EQ(posted_[0].logger_name, "A");
  EXPECT_EQ(posted_[0].payloads, a13);
  EXPECT_EQ(posted_[0].dest_url, "http://a/");
  EXPECT_TRUE(posted_[0].is_text);
  EXPECT_EQ(posted_[1].logger_name, "B");
  EXPECT_EQ(posted_[1].payloads, std::vector<std::string>{"[B] -> b1\r\n"});
  EXPECT_EQ(posted_[2].logger_name, "A");
  EXPECT_EQ(posted_[2].payloads.size(), 2u);
  EXPECT_EQ(posted_[3].logger_name, "H");
  EXPECT_TRUE(posted_[3].is_text);
  // The single cell "00" and 47 blanks fill the 49 characters of the hex column. The dump and the
  // logger each add a line end, as in the file output.
  EXPECT_EQ(posted_[3].payloads, std::vector<std::string>{"[H] -> c(1 bytes)\r\n00" +
                                                          std::string(47, ' ') + ".. \r\n\r\n"});
  EXPECT_EQ(posted_[4].logger_name, "R");
  EXPECT_FALSE(posted_[4].is_text);
  EXPECT_EQ(posted_[4].payloads, std::vector<std::string>{std::string("\0\1\2", 3)});

  posted_.clear();
  mvutil_log_tick();  // the queues were emptied
  EXPECT_TRUE(posted_.empty());
}

TEST_F(RemoteTest, QueueKeepsTheNewestThousand) {
  MakeRemoteLogger("q", kLogText, "http://q/");
  {
    detail::LibraryLockHold hold;
    for (int i = 1; i <= 1001; ++i) MVLOG("q", L"%d", i);
  }
  mvutil_log_tick();
  ASSERT_EQ(posted_.size(), 1u);
  ASSERT_EQ(posted_[0].payloads.size(), 1000u);
  EXPECT_EQ(posted_[0].payloads.front(), "[q] -> 2\r\n");
  EXPECT_EQ(posted_[0].payloads.back(), "[q] -> 1001\r\n");
}

// Called through the tick hook, on the thread that runs the tick. It takes the library lock by way
// of the option call, which works because the tick has released it by then.
void ChangeDestUrlWhileTheTickRuns() {
  mvutil_set_log_options("u", true, kOutRemote, false, false, false, false, "http://later/");
}

TEST_F(RemoteTest, DestUrlIsReadAtTheTick) {
  MakeRemoteLogger("u", kLogText, "http://old/");
  {
    detail::LibraryLockHold hold;  // no tick between the line and the change
    MVLOG("u", L"x");
    mvutil_set_log_options("u", true, kOutRemote, false, false, false, false, "http://new/");
  }
  // The address changes again while the tick runs, once the tick has let go of the lock: its
  // lines go where the address pointed when it took them, under the lock.
  SetTickHookForTesting(&ChangeDestUrlWhileTheTickRuns);
  mvutil_log_tick();
  SetTickHookForTesting(nullptr);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].dest_url, "http://new/");
  // Proves that the hook really ran and changed the address, so the check above did not pass
  // merely for lack of a change.
  EXPECT_EQ(mvutil_find_logger("u")->GetConfig().DestUrl, "http://later/");
}

// ---- start and stop ----

HANDLE g_poster_started = nullptr;
std::atomic<bool> g_poster_saw_stop{false};
std::atomic<bool> g_poster_finished{false};
// Signals its start, waits up to 50 * 10 ms for the stop request and then stays busy for another
// 200 ms. A stop that does not wait for the poster would return before g_poster_finished is set.
void SlowPoster(const std::vector<RemoteLogGroup>&) {
  SetEvent(g_poster_started);
  for (int i = 0; i < 50 && !mvutil_log_stop_requested(); ++i) Sleep(10);
  g_poster_saw_stop = mvutil_log_stop_requested();
  Sleep(200);  // still busy after the stop request
  g_poster_finished = true;
}

TEST_F(LogTest, UninitJoinsTheWorkerBeforeFreeing) {
  // A manual-reset event that starts unset; once the poster sets it, it stays set, so the test
  // cannot miss the signal by waiting late.
  g_poster_started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  mvutil_set_remote_log_poster(&SlowPoster);
  ASSERT_TRUE(mvutil_create_logger("w", true, kLogText));
  mvutil_set_log_options("w", true, kOutRemote, false, false, false, false, "http://w/");
  MVLOG("w", L"queued");
  // The worker's own tick picks the line up.
  ASSERT_EQ(WaitForSingleObject(g_poster_started, 5000), WAIT_OBJECT_0);
  // Has to be called within the 500 ms the poster waits for the stop request, hence directly after
  // the event. Both flags are read after the return, when the worker has ended.
  mvutil_uninit_log();
  EXPECT_TRUE(g_poster_saw_stop);
  EXPECT_TRUE(g_poster_finished);
  EXPECT_FALSE(mvutil_logger_exists("w"));
  MVLOG("w", L"after");  // writes nothing, and does not crash
  // Closed after the stop, because the poster uses this handle as long as the worker runs.
  CloseHandle(g_poster_started);
  g_poster_started = nullptr;
}

TEST_F(LogTest, UninitForgetsEverythingAndInitStartsAfresh) {
  MakeFileLogger("life", "life.log");
  MVLOG("life", L"one");
  mvutil_uninit_log();
  mvutil_uninit_log();  // twice is harmless
  EXPECT_FALSE(mvutil_logger_exists("life"));
  // A stopped library refuses new loggers, so a name freed by the stop can be taken again only
  // after the next mvutil_init_log.
  EXPECT_FALSE(mvutil_create_logger("life", true, kLogText));  // not started
  EXPECT_EQ(OpenLogFileCountForTesting(), 0u);
  // The file was closed: it can be deleted now.
  EXPECT_TRUE(DeleteFileA(Path("life.log").c_str()));

  mvutil_init_log();
  // Must not reset the running library or start a second worker.
  mvutil_init_log();  // once is enough
  MakeFileLogger("life", "life.log");
  MVLOG("life", L"two");
  EXPECT_EQ(Read("life.log"), "[life] -> two\r\n");
}

}  // namespace
}  // namespace ns_mvutil
