// The reporter reads exactly what the launcher writes: the record goes through the launcher's
// own writer and quoting, the real Windows argument splitter, and the reporter's joining.
#include "bugreport/report_controller.h"

#include <gtest/gtest.h>

#include "foundation/core/string_util.h"
#include "tests/support/test_support.h"
#include "window_base/window_impl_wrap.h"

namespace bugreport {
namespace {

using quenta::test::Narrow;

// Feeds command lines through JoinCommandLineArguments, UnicodeToUtf8 and ParseCommandLine, then
// compares the controller's record with the one written; some tests hand JSON text straight to
// ParseCommandLine. The controller is a single shared instance whose record survives from test to
// test, so each parsing test first loads a record of its own. The last test checks that the window
// base reaches that same instance.
quenta::product::CrashReportArgs SampleRecord() {
  quenta::product::CrashReportArgs record;
  record.dump_time = "2026-12-17 01:02:03";
  // The inner quotes have to survive both JSON escaping and command-line quoting; the paths below
  // add blanks and non-ASCII letters.
  record.user_id = "user \"7\"";
  record.filepath = Narrow(L"C:\\Program Files\\云 客户端\\dump\\20261217_010203.dmp");
  record.appname = Narrow(L"C:\\Program Files\\云 客户端\\tenrik.exe");
  record.modelname = "ui.dll";
  return record;
}

// Gives one yes or no for all five members, so callers can attach their own label to a failure.
bool SameRecord(const quenta::product::CrashReportArgs& a,
                const quenta::product::CrashReportArgs& b) {
  return a.dump_time == b.dump_time && a.user_id == b.user_id && a.filepath == b.filepath &&
         a.appname == b.appname && a.modelname == b.modelname;
}

TEST(ReportCommandLine, LaunchersRecordRoundTrips) {
  const quenta::product::CrashReportArgs written = SampleRecord();
  const std::wstring line = L"\"C:\\Program Files\\云 客户端\\qvbugreport.exe\" " +
                            quenta::product::CrashReportCommandLine(written);
  // The program path in front is dropped, although it has a blank inside its quotes; what remains
  // is the record's JSON.
  const std::wstring joined = JoinCommandLineArguments(line.c_str());
  ASSERT_FALSE(joined.empty());

  CUIModuleController& controller = *CUIModuleController::Instance();
  ASSERT_TRUE(controller.ParseCommandLine(UnicodeToUtf8(joined)));
  EXPECT_TRUE(SameRecord(controller.record(), written));
  // Repeats two members so that a failure prints the actual text, which SameRecord can't do.
  EXPECT_EQ(controller.record().filepath, written.filepath);
  EXPECT_EQ(controller.record().appname, written.appname);
}

TEST(ReportCommandLine, ArgumentsAreJoinedWithoutSeparators) {
  // A record typed without quotes around it splits at its blanks.
  const std::wstring joined = JoinCommandLineArguments(
      L"qvbugreport.exe {\\\"dump_time\\\":\\\"2026-12-17\\\", \\\"user_id\\\":42,"
      L"  \\\"appname\\\":\\\"C:\\\\a\\\\tenrik.exe\\\"}");
  EXPECT_EQ(Narrow(joined),
            "{\"dump_time\":\"2026-12-17\",\"user_id\":42,\"appname\":\"C:\\\\a\\\\tenrik.exe\"}");
  CUIModuleController& controller = *CUIModuleController::Instance();
  ASSERT_TRUE(controller.ParseCommandLine(UnicodeToUtf8(joined)));
  EXPECT_EQ(controller.record().dump_time, "2026-12-17");
  EXPECT_EQ(controller.record().user_id, "42");  // a number reads as its decimal text
  // The doubled backslashes pass the splitter unchanged, because no quote follows them, and JSON
  // reading then halves them.
  EXPECT_EQ(controller.record().appname, "C:\\a\\tenrik.exe");
  // A member missing from the record reads as empty, even if an earlier parse had set it.
  EXPECT_EQ(controller.record().filepath, "");

  EXPECT_EQ(JoinCommandLineArguments(L"qvbugreport.exe"), L"");
  // Trailing blanks do not make an argument.
  EXPECT_EQ(JoinCommandLineArguments(L"\"C:\\Program Files\\qvbugreport.exe\"   "), L"");
  EXPECT_EQ(JoinCommandLineArguments(L""), L"");
  // No command line at all counts as no arguments, not as an error.
  EXPECT_EQ(JoinCommandLineArguments(nullptr), L"");
}

// A record is accepted when it is a JSON object with at least one usable member. Arrays, objects
// and null don't count as usable, so the last case is refused although its names are right.
TEST(ReportCommandLine, RecordsThatAreNotOneAreRefusedAndKeepThePrevious) {
  CUIModuleController& controller = *CUIModuleController::Instance();
  const quenta::product::CrashReportArgs kept = SampleRecord();
  ASSERT_TRUE(controller.ParseCommandLine(quenta::product::CrashReportToJson(kept)));
  const struct {
    const char* label;
    const char* text;
  } refused[] = {
      {"empty", ""},
      {"not json", "dump_time=2026"},
      {"cut short", "{\"dump_time\":\"2026"},
      {"array", "[\"dump_time\"]"},
      {"string", "\"{}\""},
      {"number", "12"},
      {"null", "null"},
      {"empty object", "{}"},
      {"no record member", "{\"other\":\"C:\\\\x.dmp\"}"},
      {"only unusable members", "{\"filepath\":[\"a\"],\"appname\":{\"p\":1},\"user_id\":null}"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(controller.ParseCommandLine(c.text)) << c.label;
    // Checked after each refusal, so a parse that fails halfway can't leave a partly changed
    // record.
    EXPECT_TRUE(SameRecord(controller.record(), kept)) << c.label;
  }
}

// One usable member, here the dump time, is enough to accept the record. Arrays, objects and null
// become empty text, while a boolean becomes "true". The comment after the closing brace does not
// make the parse fail.
TEST(ReportCommandLine, MembersOfTheWrongTypeReadAsEmptyWithoutThrowing) {
  CUIModuleController& controller = *CUIModuleController::Instance();
  ASSERT_TRUE(controller.ParseCommandLine(
      "{\"dump_time\":\"2026-12-17 01:02:03\",\"filepath\":[1,2],\"appname\":{\"a\":\"b\"},"
      "\"user_id\":true,\"modelname\":null} // a comment"));
  EXPECT_EQ(controller.record().dump_time, "2026-12-17 01:02:03");
  EXPECT_EQ(controller.record().filepath, "");
  EXPECT_EQ(controller.record().appname, "");
  EXPECT_EQ(controller.record().user_id, "true");
  EXPECT_EQ(controller.record().modelname, "");
}

// The window base finds the controller through an installed accessor; both ways must lead to the
// same subject object, or messages sent through one would miss listeners on the other.
TEST(ControllerAccessor, TheWindowBaseReachesTheControllersSubject) {
  quenta::ui::UseControllerSubject<CUIModuleController>();
  EXPECT_EQ(quenta::ui::ControllerSubject(), CUIModuleController::Instance()->subject());
  EXPECT_EQ(CUIModuleController::Instance(), CUIModuleController::Instance());
  // The accessor outlives the test, so it is taken out again.
  quenta::ui::SetControllerSubjectAccessor(nullptr);
}

}  // namespace
}  // namespace bugreport
