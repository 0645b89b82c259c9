// The request channel against a writer in another process (request_peer.cpp): requests load into
// the first login window (notice 6) or open a login window of their own and then the session
// (notice 5); refused records open nothing and the reader goes on; each request has its own
// entry; stopping is prompt. And window messages posted by another program with made-up or
// stale values: they find nothing.
#include "rdo/qvrdo/request_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/login_frame.h"
#include "rdo/qvrdo/main_frame.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/startup_road.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/tests/login_window_access.h"
#include "rdo/qvrdo/tests/program_windows_test.h"
#include "rdo/qvrdo/tests/request_peer.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/session_store/db_interface.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/test_support.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

// ---- the record

TEST(SessionRequestRecordTest, ReadsTheFieldsAndRefusesWhatDoesNotFit) {
  auto make = [](const char* ip, long port, long ostype, long protocol) {
    std::string bytes(SessionRequestRecord::kSize, '\xEE');
    memset(&bytes[228], 0, 200);
    if (ip != nullptr) {
      memcpy(&bytes[228], ip, strlen(ip));
    } else {
      memset(&bytes[228], 'A', 200);  // no zero byte within the IP's 200 bytes
    }
    auto put = [&](size_t at, long value) {
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(428, port);
    put(632, ostype);
    put(640, protocol);
    return bytes;
  };
  const struct {
    const char* label;
    std::string bytes;
    bool ok;
  } rows[] = {
      {"rdp", make("10.1.2.3", 3389, 1, 1), true},
      {"vnc", make("10.1.2.3", 5901, 2, 2), true},
      {"ssh", make("10.1.2.3", 22, 2, 4), true},
      {"ssh2, port bounds", make("10.1.2.3", 65535, 2, 8), true},
      {"port 1", make("10.1.2.3", 1, 2, 8), true},
      {"199 bytes of IP", make(std::string(199, '9').c_str(), 22, 2, 4), true},
      {"no zero byte", make(nullptr, 22, 2, 4), false},
      {"empty IP", make("", 22, 2, 4), false},
      {"protocol 0", make("10.1.2.3", 22, 2, 0), false},
      {"protocol 3", make("10.1.2.3", 22, 2, 3), false},
      {"protocol 16", make("10.1.2.3", 22, 2, 16), false},
      {"protocol -1", make("10.1.2.3", 22, 2, -1), false},
      {"port 0", make("10.1.2.3", 0, 2, 4), false},
      {"port 65536", make("10.1.2.3", 65536, 2, 4), false},
      {"port -22", make("10.1.2.3", -22, 2, 4), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    SessionRequestRecord record;
    std::wstring why;
    const bool ok = record.Read(reinterpret_cast<const unsigned char*>(row.bytes.data()),
                                row.bytes.size(), &why);
    EXPECT_EQ(row.ok, ok);
    EXPECT_EQ(row.ok, why.empty());
  }
  SessionRequestRecord record;
  std::wstring why;
  const std::string ssh = make("10.1.2.3", 2222, 2, 8);
  ASSERT_TRUE(record.Read(reinterpret_cast<const unsigned char*>(ssh.data()), ssh.size(), &why));
  EXPECT_EQ("10.1.2.3", record.ip);
  EXPECT_EQ(2222, record.port);
  EXPECT_EQ(2, record.ostype);
  EXPECT_EQ(8, record.protocol);
  EXPECT_FALSE(record.Read(reinterpret_cast<const unsigned char*>(ssh.data()), 651, &why));
}

TEST(HandOffTableTest, EachIdIsTakenOnceAndAFullTableDropsTheOldest) {
  HandOffTable<int> table(3);
  const LPARAM a = table.Put(1);
  const LPARAM b = table.Put(2);
  EXPECT_NE(0, a);
  EXPECT_NE(a, b);
  int out = 0;
  EXPECT_FALSE(table.Take(0, &out));
  EXPECT_FALSE(table.Take(0x12345678, &out));
  ASSERT_TRUE(table.Take(b, &out));
  EXPECT_EQ(2, out);
  EXPECT_FALSE(table.Take(b, &out));  // stale
  const LPARAM c = table.Put(3);
  const LPARAM d = table.Put(4);
  const LPARAM e = table.Put(5);  // full: the oldest (a) goes
  EXPECT_EQ(3u, table.size());
  EXPECT_FALSE(table.Take(a, &out));
  for (LPARAM id : {c, d, e}) EXPECT_TRUE(table.Take(id, nullptr));
  EXPECT_EQ(0u, table.size());
}

// ---- the reader against a writer in another process

// A window that only records the notices of the module's subject.
struct SeenNotice {
  WORD code;
  LPARAM id;
};
std::vector<SeenNotice> g_notices;
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgSubjectNotify) g_notices.push_back({LOWORD(wParam), lParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
class NoObserver : public IObserver {
 public:
  void OnSubjectMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void OnSubjectMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
};

struct LoginCall {
  bool ownerless;
  ServerHistoryEntry entry;
};
std::vector<LoginCall> g_logins;
int ConfirmingLogin(const LoginRequest& request, ServerHistoryEntry* result) {
  g_logins.push_back({request.parent == nullptr, *request.entry});
  *result = *request.entry;
  result->GetServerData()->SetNick("confirmed");
  return 1;
}

ServerHistoryEntry Stored(const char* ip, int protocol, int port) {
  ServerHistoryEntry entry;
  entry.ostype = protocol == kProtocolRdp ? 1 : 2;
  entry.CreateRecord(protocol, entry.ostype);
  entry.GetServerData()->SetIp(ip);
  entry.GetServerData()->port = port;
  entry.GetServerData()->StampTimes();
  return entry;
}

size_t MappedRegions() {
  size_t count = 0;
  MEMORY_BASIC_INFORMATION info = {};
  const char* at = nullptr;
  while (::VirtualQuery(at, &info, sizeof(info)) == sizeof(info)) {
    if (info.State == MEM_COMMIT && info.Type == MEM_MAPPED) ++count;
    const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return count;
}

class RequestReaderTest : public mvrdo_test::ProgramWindowsTest {
 protected:
  void SetUp() override {
    module_ = CUIModule::GetInstance();
    ProgramWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    ServerHistoryEntry rdp = Stored("10.20.0.1", kProtocolRdp, 3389);
    ServerHistoryEntry ssh = Stored("10.20.0.2", kProtocolSsh, 22);
    ssh.GetServerData()->SetAccount("deploy");
    ASSERT_TRUE(GetDBInterface()->InsertServer(rdp));
    ASSERT_TRUE(GetDBInterface()->InsertServer(ssh));
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvrdoNoticeRecorder";
    ::RegisterClassW(&wc);
    recorder_ = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(nullptr, recorder_);
    module_->subject().Attach(recorder_, &observer_);
    g_notices.clear();
    g_logins.clear();
    SetLoginRunnerForTesting(ConfirmingLogin);
    ASSERT_TRUE(module_->StartRequestReader(&ServeSessionRequest));
  }

  void TearDown() override {
    module_->StopRequestReader();
    module_->subject().Detach(recorder_, &observer_);
    ::DestroyWindow(recorder_);
    SetLoginRunnerForTesting(nullptr);
    g_loginPhase = false;
    ProgramWindowsTest::TearDown();
  }

  // Runs the writer with `records` while this thread serves; true when it wrote them all.
  bool Write(const std::wstring& records) {
    quenta::ScopedHandle writer = mvrdo_test::StartRequestPeer(L"write " + records);
    if (!writer) return false;
    quenta::test::PumpUntil([&] { return mvrdo_test::PeerEnded(writer); }, 30000);
    quenta::test::Pump(300);  // the last request's way to the notice
    return mvrdo_test::PeerExitCode(writer) == 0;
  }

  ServerHistoryEntry TakeNotice(size_t index) {
    ServerHistoryEntry entry;
    EXPECT_TRUE(NoticeEntries().Take(g_notices.at(index).id, &entry));
    return entry;
  }

  CUIModule* module_ = nullptr;
  HWND recorder_ = nullptr;
  NoObserver observer_;
};

TEST_F(RequestReaderTest,
       WhileTheFirstLoginWindowShowsTwoRequestsGoIntoItsFormEachWithItsOwnEntry) {
  g_loginPhase = true;
  ASSERT_TRUE(Write(L"10.20.0.1:3390:1:1 10.20.0.2:2222:2:8"));
  ASSERT_EQ(2u, g_notices.size());
  EXPECT_TRUE(g_logins.empty());  // no window of its own while the first one shows
  EXPECT_NE(g_notices[0].id, g_notices[1].id);
  ServerHistoryEntry first = TakeNotice(0);
  ServerHistoryEntry second = TakeNotice(1);
  EXPECT_EQ(kNotifyLoadIntoLogin, g_notices[0].code);
  ASSERT_NE(nullptr, first.GetServerData());
  EXPECT_EQ("10.20.0.1", first.GetServerData()->GetIp());
  EXPECT_EQ(3390, first.GetServerData()->port);
  EXPECT_EQ(kProtocolRdp, first.protocol);
  EXPECT_EQ("administrator", first.GetServerData()->GetAccount());
  ASSERT_NE(nullptr, second.GetServerData());
  EXPECT_EQ("10.20.0.2", second.GetServerData()->GetIp());
  EXPECT_EQ(2222, second.GetServerData()->port);
  EXPECT_EQ(kProtocolSsh2, second.protocol);
  EXPECT_EQ("deploy", second.GetServerData()->GetAccount());  // the stored account stays
}

TEST_F(RequestReaderTest, AfterTheFirstWindowARequestOpensItsLoginWindowAndThenTheSession) {
  g_loginPhase = false;
  ASSERT_TRUE(Write(L"10.20.0.2:2200:2:4"));
  ASSERT_EQ(1u, g_logins.size());
  EXPECT_TRUE(g_logins[0].ownerless);
  EXPECT_EQ(2200, g_logins[0].entry.GetServerData()->port);
  ASSERT_EQ(1u, g_notices.size());
  EXPECT_EQ(kNotifyOpenSession, g_notices[0].code);
  ServerHistoryEntry confirmed = TakeNotice(0);
  ASSERT_NE(nullptr, confirmed.GetServerData());
  EXPECT_EQ("confirmed", confirmed.GetServerData()->nick);
  EXPECT_EQ(2200, confirmed.GetServerData()->port);
}

TEST_F(RequestReaderTest, RefusedRecordsOpenNothingReleaseTheirViewAndTheReaderGoesOn) {
  g_loginPhase = false;
  ASSERT_TRUE(Write(L"10.20.0.1:3389:1:1"));  // the reader has its handles from here on
  ASSERT_EQ(1u, g_notices.size());
  const size_t regions = MappedRegions();
  ASSERT_TRUE(
      Write(L"10.99.0.9:22:2:4 !:22:2:4 10.20.0.2:22:2:3 10.20.0.2:0:2:4 "
            L"10.20.0.2:70000:2:4 10.20.0.2:2022:2:4"));
  EXPECT_EQ(regions, MappedRegions()) << "views left mapped";
  ASSERT_EQ(2u, g_logins.size());  // the first request and the last: nothing between
  EXPECT_EQ(2022, g_logins[1].entry.GetServerData()->port);
  EXPECT_EQ(2u, g_notices.size());
}

TEST_F(RequestReaderTest, StopReturnsWithinItsBoundWhileTheReaderWaits) {
  // Waiting for the event to appear.
  DWORD start = ::GetTickCount();
  module_->StopRequestReader();
  EXPECT_LT(::GetTickCount() - start, 400u);
  EXPECT_FALSE(module_->request_reader_running());

  // Waiting on the event (its 5000 ms step): the writer made it and is still there.
  ASSERT_TRUE(module_->StartRequestReader(&ServeSessionRequest));
  quenta::ScopedHandle writer = mvrdo_test::StartRequestPeer(L"write 10.20.0.1:3389:1:1");
  ASSERT_TRUE(writer);
  quenta::test::Pump(900);  // the event exists; the reader has opened it and waits
  start = ::GetTickCount();
  module_->StopRequestReader();
  EXPECT_LT(::GetTickCount() - start, 400u);
  quenta::test::PumpUntil([&] { return mvrdo_test::PeerEnded(writer); }, 10000);
  quenta::test::Pump(300);
  EXPECT_TRUE(g_notices.empty());  // a stopped reader hands nothing on
}

// A writer whose event is manual-reset and stays set for two seconds: one wake, one request, one
// log line; and a writer that signals the same refused record again and again: one line, and the
// count of the others when the reader stops.
TEST_F(RequestReaderTest, AHeldEventServesOnceAndRepeatedRefusalsAreLoggedOnce) {
  g_loginPhase = false;
  const std::wstring logs = dir_.Join(L"logs");
  ::CreateDirectoryW(logs.c_str(), nullptr);
  InitManagerLog(logs + L"\\", L"qvrdo.log");
  auto run = [&](const std::wstring& arguments) {
    quenta::ScopedHandle writer = mvrdo_test::StartRequestPeer(arguments);
    if (!writer) return false;
    quenta::test::PumpUntil([&] { return mvrdo_test::PeerEnded(writer); }, 30000);
    quenta::test::Pump(300);
    return mvrdo_test::PeerExitCode(writer) == 0;
  };
  ASSERT_TRUE(run(L"hold 2000 10.20.0.2:2200:2:4"));
  EXPECT_EQ(1u, g_logins.size());
  EXPECT_EQ(1u, g_notices.size());
  ASSERT_TRUE(run(L"hold 2000 10.20.0.2:2200:2:3"));
  ASSERT_TRUE(run(L"repeat 30 10.20.0.2:0:2:4"));
  EXPECT_EQ(1u, g_logins.size());
  module_->StopRequestReader();
  mvutil_uninit_log();  // every line written and the file closed

  std::string log;
  for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(logs))) {
    std::ifstream in(item.path(), std::ios::binary);
    log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  auto count = [&](const std::string& text) {
    size_t found = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    return found;
  };
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(1u, count("request skipped: protocol 3")) << log.substr(0, 2000);
  EXPECT_EQ(2u, count("request skipped: port 0")) << log.substr(0, 2000);
  EXPECT_EQ(1u, count("more times)")) << log.substr(0, 2000);
}

// ---- messages from another program

TEST_F(RequestReaderTest, RequestIdsPostedByAnotherProgramFindNothing) {
  g_loginPhase = false;
  for (LPARAM value : {LPARAM(0), LPARAM(1), LPARAM(0x12345678), LPARAM(-1)}) {
    ASSERT_TRUE(
        quenta::test::PostFromAnotherProcess(module_->GetHWND(), kMsgSessionRequest, 0, value, 3));
  }
  quenta::test::Pump(200);
  EXPECT_TRUE(g_logins.empty());
  EXPECT_TRUE(g_notices.empty());
}

// The login window as the first window: a notice 6 whose lParam this program never queued, or
// one already taken, leaves the form as it was; a queued one fills it.
TEST_F(RequestReaderTest, TheLoginWindowTakesOnlyEntriesThisProgramQueued) {
  module_->StopRequestReader();
  SetLoginRunnerForTesting(nullptr);
  g_loginPhase = true;
  ServerHistoryEntry preset = Stored("10.30.0.1", kProtocolRdp, 3389);
  std::wstring before, afterForeign, afterQueued;
  bool alive = false;
  const LPARAM stale = NoticeEntries().Put(Stored("10.30.0.9", kProtocolRdp, 3389));
  ASSERT_TRUE(NoticeEntries().Take(stale, nullptr));
  CLoginFrame* login = nullptr;
  kit_test::Steps steps(
      {[&] {
        HWND hwnd = ::FindWindowW(L"MLOGINDLG", nullptr);
        ASSERT_NE(nullptr, hwnd);
        login = mvrdo_test::FrameOf<CLoginFrame>(hwnd);
        before = login->FindCtrl(L"ui.edit.rdp.serverip")->GetText().GetData();
        for (LPARAM value : {LPARAM(0x12345678), LPARAM(1), stale}) {
          quenta::test::PostFromAnotherProcess(hwnd, kMsgSubjectNotify, kNotifyLoadIntoLogin, value,
                                               5);
        }
        quenta::test::Pump(200);
        alive = ::IsWindow(hwnd) != FALSE;
        afterForeign = login->FindCtrl(L"ui.edit.rdp.serverip")->GetText().GetData();
        PostSessionNotice(kNotifyLoadIntoLogin, Stored("10.30.0.2", kProtocolRdp, 3390));
        quenta::test::Pump(200);
        afterQueued = login->FindCtrl(L"ui.edit.rdp.serverip")->GetText().GetData();
        login->CloseFrame(2);
      }},
      300);
  LoginRequest request;
  request.entry = &preset;
  EXPECT_EQ(2, RunLoginWindow(request, nullptr));
  EXPECT_EQ(L"10.30.0.1", before);
  EXPECT_TRUE(alive);
  EXPECT_EQ(before, afterForeign);
  EXPECT_EQ(L"10.30.0.2", afterQueued);
}

}  // namespace
}  // namespace mvrdo
