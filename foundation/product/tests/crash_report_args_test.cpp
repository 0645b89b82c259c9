// The crash record's wire form, checked through the real Windows argument splitter.
#include "foundation/product/crash_report_args.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/support/test_support.h"

// Every allocation of this test program is counted, so a test can show that a piece of work
// allocates nothing.
namespace {
// Atomic, since any thread may allocate, and set to zero before dynamic initialization, so
// allocations made before main are counted as well.
std::atomic<long> g_allocations{0};
}  // namespace

// Built on malloc, as using new here would call this operator again. A size of 0 asks for one
// byte, because malloc(0) may return null, which would look like a lack of memory.
void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both forms of delete must be replaced along with new, so that memory from malloc goes back
// through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace quenta::product {
namespace {

using quenta::test::Narrow;

// Returns the arguments as a started program would see them. The program name is put in front
// because CommandLineToArgvW reads the first item by simpler rules than the rest; argv + 1 then
// drops it. The strings are copied before LocalFree, which releases the array and its texts in one
// block.
std::vector<std::wstring> Split(const std::wstring& parameters) {
  int argc = 0;
  const std::wstring line = L"qvbugreport.exe " + parameters;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  LocalFree(argv);
  return args;
}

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
    // Fatal on a wrong count, since the lines below index both items.
    ASSERT_EQ(args.size(), 2u) << c.label;
    EXPECT_EQ(args[0], c.arg) << c.label;
    EXPECT_EQ(args[1], L"next") << c.label;
  }
}

// Follows a record the whole way: JSON, quoting, the Windows splitter, joining and parsing. The
// values mix blanks, quotes, backslashes and Chinese text, which are the cases where one of the
// two escaping layers could disturb the other.
TEST(CrashReportArgs, CommandLineParsesBackToTheSameRecord) {
  CrashReportArgs in;
  in.dump_time = "2026-12-17 01:02:03";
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

// The members are set in another order than they are expected in, so the order comes from their
// names.
TEST(CrashReportArgs, JsonIsCompactAndOrderedByName) {
  CrashReportArgs in;
  in.dump_time = "t";
  in.user_id = "u";
  in.filepath = "f";
  in.appname = "a";
  in.modelname = "m";
  EXPECT_EQ(CrashReportToJson(in),
            "{\"appname\":\"a\",\"dump_time\":\"t\",\"filepath\":\"f\",\"modelname\":\"m\","
            "\"user_id\":\"u\"}");
}

// The crash path's writer gives the same parameters as the JSON writer, for texts that need
// every kind of escape.
TEST(PreparedCrashCommandLine, MatchesTheRecordsCommandLine) {
  const CrashReportArgs records[] = {
      {"", "", "", "", ""},
      {"2026-12-17 01:02:03", "42", "C:\\d\\x.dmp", "C:\\Program Files\\q\\tenrik.exe", "ui.dll"},
      {"t", "u\"ser\\\\ \" x\\", Narrow(L"C:\\云 客户端\\dump\\a.dmp"),
       Narrow(L"C:\\Program Files\\云 客户端\\tenrik.exe"), "m"},
      {"\b\f\n\r\t", std::string("\x01\x1f\x7f/", 4), "trailing\\", "tab\there", "\xE4\xB8\xAD"},
  };
  for (const CrashReportArgs& record : records) {
    PreparedCrashCommandLine prepared(record.appname);
    // Twice: a second crash-path call starts from a clean buffer.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(prepared.Compose(record.dump_time.c_str(), record.user_id.c_str(),
                                 record.filepath.c_str(), record.modelname.c_str()),
                CrashReportCommandLine(record))
          << record.user_id;
    }
  }
  PreparedCrashCommandLine prepared("a");
  CrashReportArgs empty;
  empty.appname = "a";
  // Null values must give the same line as a record whose strings are empty.
  EXPECT_EQ(prepared.Compose(nullptr, nullptr, nullptr, nullptr), CrashReportCommandLine(empty));
}

// Everything that allocates for its own sake, such as the constructor and the path, is done before
// the counter is read. Between the two readings there is only Compose, and its result is bound by
// reference so that no copy is counted.
TEST(PreparedCrashCommandLine, ComposesAUsualRecordWithoutAllocating) {
  PreparedCrashCommandLine prepared(Narrow(L"C:\\Program Files\\云 客户端\\tenrik.exe"));
  const std::string path = Narrow(L"C:\\Program Files\\云 客户端\\dump\\20261217_010203.dmp");
  const long before = g_allocations.load();
  const std::wstring& line =
      prepared.Compose("2026-12-17 01:02:03", "user \"7\"", path.c_str(), "ui.dll");
  const long during = g_allocations.load() - before;
  EXPECT_EQ(during, 0);
  EXPECT_NE(line.find(L"tenrik.exe"), std::wstring::npos);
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
    // The marker tells the outcomes apart: a successful parse overwrites it even for a missing
    // member, which reads as empty, and a failed one leaves it in place.
    out.user_id = out.appname = "keep";
    EXPECT_EQ(ParseCrashReportJson(c.text, &out), c.ok) << c.label;
    EXPECT_EQ(out.user_id, c.user_id) << c.label;
    EXPECT_EQ(out.appname, c.appname) << c.label;
  }
}

}  // namespace
}  // namespace quenta::product
