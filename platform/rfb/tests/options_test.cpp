#include <gtest/gtest.h>

#include <vector>

#include "platform/rfb/remote_viewer_core.h"
#include "platform/rfb/windows_socket.h"

namespace {

TEST(RemoteViewerCore, EncodingListFollowsTheOptions) {
  using V = std::vector<INT32>;
  struct Case {
    const char* label;
    INT32 preferred;
    bool copyRect, cursor;
    int level;
    V want;
  } cases[] = {
      {"viewer's options: preferred 7 not decodable yet", 7, true, true, -1,
       V{1, 16, 5, 2, 0, -239, -232, -223, -224}},
      {"Hextile preferred, level 6", 5, true, true, 6, V{5, 1, 16, 2, 0, -250, -239, -232, -223, -224}},
      {"Raw preferred, no CopyRect, no cursor", 0, false, false, -1, V{0, 16, 5, 2, -223, -224}},
      {"level outside 0..9 not sent", 16, true, false, 10, V{16, 1, 5, 2, 0, -223, -224}},
  };
  for (const Case& c : cases) {
    rfb::RemoteViewerCore core;
    core.setPreferredEncoding(c.preferred);
    core.allowCopyRect(c.copyRect);
    core.enableCursorShapeUpdates(c.cursor);
    core.setCompressionLevel(c.level);
    EXPECT_EQ(core.encodingListForTesting(), c.want) << c.label;
    EXPECT_THROW(core.sendPointerEvent(0, 1, 1), rfb::RfbException) << "not connected";
  }
}

TEST(WindowsSocket, SecondStartupIsRefused) {
  rfb::WindowsSocket::ensureStarted();
  try {
    rfb::WindowsSocket::startup();
    FAIL() << "no exception";
  } catch (const rfb::RfbException& e) {
    EXPECT_EQ(e.message, L"WindowsSocket already initialized.");
  }
}

}  // namespace
