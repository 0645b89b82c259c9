// The RDP tab's rules without a window: the desktop size, the disconnect reason texts and the
// event sink's COM side.
#include <gtest/gtest.h>

#include <string>

#include "rdo/qvrdo/rdp_event.h"
#include "rdo/qvrdo/rdp_tabs.h"

namespace mvrdo {
namespace {

// A frame of 2 pixels in width and 72 in height is taken off first: 1138 x 706 leaves 1136 x 634.
// The scale then applies from 50 when opening but from 60 when rebuilding, up to 100; a value
// outside that range leaves the size unscaled. That is why 55 gives 624 x 348 on opening and the
// full 1136 x 634 on a rebuild.
TEST(RdpDesktopSize, ScalesFromFiftyWhenOpeningAndFromSixtyWhenRebuilding) {
  const RECT window = {100, 50, 100 + 1138, 50 + 706};  // the program's own size
  struct Row {
    const char* label;
    int scale;
    bool rebuilding;
    LONG width;
    LONG height;
  } rows[] = {
      {"80 % opening", 80, false, 908, 507},  // 1136 x 0.8, 634 x 0.8, truncated
      {"80 % rebuilding", 80, true, 908, 507},
      {"55 % opening", 55, false, 624, 348},
      {"55 % rebuilding counts as 100 %", 55, true, 1136, 634},
      {"50 % opening", 50, false, 568, 317},
      {"60 % rebuilding", 60, true, 681, 380},
      {"100 %", 100, false, 1136, 634},
      {"0 unscaled", 0, false, 1136, 634},
      {"0 unscaled rebuilding", 0, true, 1136, 634},
      {"120 unscaled", 120, false, 1136, 634},
      {"120 unscaled rebuilding", 120, true, 1136, 634},
      {"49 unscaled", 49, false, 1136, 634},
  };
  for (const Row& row : rows) {
    const SIZE size = RdpDesktopSize(window, row.scale, row.rebuilding);
    EXPECT_EQ(row.width, size.cx) << row.label;
    EXPECT_EQ(row.height, size.cy) << row.label;
  }
  // A window smaller than its frame gives no positive size (the rebuild then does nothing).
  const SIZE tiny = RdpDesktopSize(RECT{0, 0, 2, 72}, 80, true);
  // The rectangle is exactly as large as the frame, 2 - 2 and 72 - 72, so both sides come out as
  // zero whatever the scale.
  EXPECT_EQ(0, tiny.cx);
  EXPECT_EQ(0, tiny.cy);
}

TEST(DisconnectReasonText, KnownCodesHaveTheirTextsAndOthersNone) {
  struct Row {
    long code;
    const wchar_t* text;  // null: no box
  } rows[] = {
      {0, nullptr},
      {1, L"应用程序启动断开连接"},
      {2, L"应用程序注销客户端"},
      {8, L"为安全起见，服务器拒绝了连接"},
      {9, L"为安全起见，服务器拒绝了连接"},  // the same text as 8
      {12, L"用户注销，断开会话"},
      {13, nullptr},
      {256, L"内部许可错误"},
      {267, L"在创建许可证存储的注册表项时收到访问被拒绝的错误"},
      {268, nullptr},
      {768, L"遇到无效的凭据"},
      {4096, L"开始内部协议错误的范围,检查服务器事件日志以获取更多详细信息"},
      {32767, L"结束内部协议错误的范围"},
      {7777, nullptr},
      {-1, nullptr},
  };
  for (const Row& row : rows) {
    const wchar_t* text = DisconnectReasonText(row.code);
    if (row.text == nullptr) {
      EXPECT_EQ(nullptr, text) << row.code;
    } else {
      // Stops the test here, because building a string from a null text in the next comparison
      // would crash.
      ASSERT_NE(nullptr, text) << row.code;
      EXPECT_EQ(std::wstring(row.text), text) << row.code;
    }
  }
  // 27 codes have a text.
  int withText = 0;
  // Adds one for each code that has a text. The range runs past 32767, the highest code in the
  // table above, so a text added or lost between the sampled rows changes the sum.
  for (long code = 0; code <= 40000; ++code) withText += DisconnectReasonText(code) != nullptr;
  EXPECT_EQ(27, withText);
}

// The sink starts with no reference, so the first AddRef gives 1 and the creator has to take that
// reference itself. The live count is compared with its value at the start, not with zero.
TEST(CMstscaxEvent, AnswersItsThreeInterfacesAndGoesWithItsLastReference) {
  const long before = CMstscaxEvent::LiveCountForTesting();
  auto* sink = new CMstscaxEvent(nullptr);
  EXPECT_EQ(1u, sink->AddRef());
  struct Row {
    const char* label;
    const IID* iid;
    HRESULT result;
  } rows[] = {
      {"IUnknown", &IID_IUnknown, S_OK},
      {"IDispatch", &IID_IDispatch, S_OK},
      {"IMsTscAxEvents", &kIidMsTscAxEvents, S_OK},
      {"IMsTscAx", &kIidMsTscAx, E_NOINTERFACE},
      {"IConnectionPointContainer", &IID_IConnectionPointContainer, E_NOINTERFACE},
  };
  for (const Row& row : rows) {
    // A non-null start value shows that a refused interface clears the pointer and doesn't just
    // leave it alone.
    void* got = reinterpret_cast<void*>(1);
    EXPECT_EQ(row.result, sink->QueryInterface(*row.iid, &got)) << row.label;
    if (row.result == S_OK) {
      EXPECT_EQ(static_cast<IDispatch*>(sink), got) << row.label;
      // A successful query adds a reference. Giving it back must return the count to 1, or the
      // final Release would not delete the sink.
      EXPECT_EQ(1u, sink->Release()) << row.label;
    } else {
      EXPECT_EQ(nullptr, got) << row.label;
    }
  }
  UINT count = 7;
  EXPECT_EQ(E_NOTIMPL, sink->GetTypeInfoCount(&count));
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(E_NOTIMPL, sink->GetTypeInfo(0, 0, &info));
  EXPECT_EQ(nullptr, info);
  LPOLESTR name = const_cast<LPOLESTR>(L"OnConnected");
  DISPID id = 0;
  EXPECT_EQ(E_NOTIMPL, sink->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
  // Unattached: no control, nothing reported, always S_OK.
  EXPECT_EQ(S_FALSE, sink->Advise(nullptr, true));
  DISPPARAMS none = {};
  // With a null handler the event has nobody to go to, and it still has to succeed.
  EXPECT_EQ(S_OK, sink->Invoke(kDispidOnConnected, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                               nullptr, nullptr));
  EXPECT_EQ(before + 1, CMstscaxEvent::LiveCountForTesting());
  EXPECT_EQ(0u, sink->Release());
  EXPECT_EQ(before, CMstscaxEvent::LiveCountForTesting());
}

}  // namespace
}  // namespace mvrdo
