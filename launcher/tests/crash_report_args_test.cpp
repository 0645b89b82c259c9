// The crash record's wire form, checked through the real Windows argument splitter.
#include "launcher/crash_report_args.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace launcher {
namespace {

using quenta::test::Narrow;

// Puts a program name in front because CommandLineToArgvW reads the first token by different
// rules, then drops it from the result. The strings are copied before LocalFree, which releases
// the array and its texts together.
std::vector<std::wstring> Split(const std::wstring& parameters) {
  int argc = 0;
  const std::wstring line = L"qvbugreport.exe " + parameters;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  LocalFree(argv);
  return args;
}

// The extra "next" shows that the quoted argument ends where it should. Backslashes before the
// closing quote must be doubled: an argument ending in two needs four there, as two would read
// back as one, and a single one would escape the quote and swallow "next".
TEST(QuoteCommandLineArgument, RoundTripsThroughCommandLineToArgvW) {
  const struct {
    const char* label;
    std::wstring arg;
  } cases[] = {
      {"plain", L"abc"},
      {"empty", L""},
      {"space", L"C:\\Program Files\\x"},
      {"quote", L"say \"hi\""},
      {"trailing backslash", L"C:\\dir\\"},
      {"trailing backslashes and space", L"a b\\\\"},
      {"backslash before quote", L"a\\\"b"},
      {"tab", L"a\tb"},
      {"chinese", L"C:\\程序 文件\\tenrik.exe"},
      {"json", L"{\"a\":\"C:\\\\x y\\\\\"}"},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> args = Split(QuoteCommandLineArgument(c.arg) + L" next");
    // Stops here on a wrong count, because args[1] would be out of range.
    ASSERT_EQ(args.size(), 2u) << c.label;
    EXPECT_EQ(args[0], c.arg) << c.label;
    EXPECT_EQ(args[1], L"next") << c.label;
  }
}

TEST(CrashReportArgs, CommandLineParsesBackToTheSameRecord) {
  CrashReportArgs in;
  in.dump_time = "2026-12-17 01:02:03";
  // This value is escaped twice. Its last backslash becomes two in the JSON, followed by the quote
  // that closes the string; command-line quoting then doubles those two and adds one for the
  // quote, so five backslashes stand before it.
  in.user_id = "u\"ser\\\\ \" x\\";  // quotes, backslashes, a trailing backslash
  in.filepath = Narrow(L"C:\\Program Files\\云 客户端\\dump\\20261217_010203.dmp");
  in.appname = Narrow(L"C:\\Program Files\\云 客户端\\tenrik.exe");
  in.modelname = "ui.dll";

  const std::wstring parameters = CrashReportCommandLine(in);
  std::vector<std::wstring> args = Split(parameters);
  ASSERT_EQ(args.size(), 1u);  // one argument, however the values look

  // The reporter joins its arguments without separators and parses the text.
  std::wstring joined;
  for (const auto& a : args) joined += a;
  CrashReportArgs out;
  ASSERT_TRUE(ParseCrashReportJson(Narrow(joined), &out));
  EXPECT_EQ(out.dump_time, in.dump_time);
  EXPECT_EQ(out.user_id, in.user_id);
  EXPECT_EQ(out.filepath, in.filepath);
  EXPECT_EQ(out.appname, in.appname);
  EXPECT_EQ(out.modelname, in.modelname);
}

TEST(CrashReportArgs, JsonIsCompactAndOrderedByName) {
  CrashReportArgs in;
  in.dump_time = "t";
  in.user_id = "u";
  in.filepath = "f";
  in.appname = "a";
  in.modelname = "m";
  // The members were set in another order, dump_time first, so the match proves the sorting.
  // Comparing the whole text also catches a stray blank or a trailing line end.
  EXPECT_EQ(CrashReportToJson(in),
            "{\"appname\":\"a\",\"dump_time\":\"t\",\"filepath\":\"f\",\"modelname\":\"m\","
            "\"user_id\":\"u\"}");
}

TEST(CrashReportArgs, ParseTable) {
  const struct {
    const char* label;
    const char* text;
    bool ok;
    const char* user_id;
    const char* appname;
  } cases[] = {
      {"full", R"({"user_id":"7","appname":"a.exe"})", true, "7", "a.exe"},
      {"number user", R"({"user_id":12345})", true, "12345", ""},
      {"missing members", "{}", true, "", ""},
      {"wrong types", R"({"user_id":[1],"appname":{"x":1}})", true, "", ""},
      {"not json", "hello", false, "keep", "keep"},
      {"array", "[1,2]", false, "keep", "keep"},
      {"comment allowed", "/* c */ {\"user_id\":\"x\"}", true, "x", ""},
  };
  for (const auto& c : cases) {
    CrashReportArgs out;
    // The preset value tells two outcomes apart: a failed parse must leave "keep" in place, while
    // a successful one must replace it with an empty string even when the member is missing or has
    // the wrong type. "[1,2]" is valid JSON and still counts as a failure, since it is not an
    // object.
    out.user_id = out.appname = "keep";
    EXPECT_EQ(ParseCrashReportJson(c.text, &out), c.ok) << c.label;
    EXPECT_EQ(out.user_id, c.user_id) << c.label;
    EXPECT_EQ(out.appname, c.appname) << c.label;
  }
}

}  // namespace
}  // namespace launcher
