/*
 * Checks the encoding list the viewer core builds from its options, and that a second socket
 * startup throws. Lists are compared in order, so an entry's position counts as well as its
 * presence.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/rfb/remote_viewer_core.h"
#include "platform/rfb/windows_socket.h"

namespace {

TEST(RemoteViewerCore, EncodingListFollowsTheOptions) {
  using V = std::vector<INT32>;
  struct Case {
    const char* label;
    // Goes to the front and is not repeated later: 5 gives 5, 1, 16, 2, 0. Encoding 7 is listed
    // only when preferred.
    INT32 preferred;
    bool copyRect, cursor;
    // Each level is added to a base, -256 for compression and -32 for quality, so 6 gives -250 and
    // -26. A value outside 0..9, such as -1, adds no entry.
    int level, quality;
    V want;
  } cases[] = {
      {"viewer's options: Tight first, JPEG quality 6, no compression level", 7, true, true, -1, 6,
       V{7, 1, 16, 5, 2, 0, -26, -239, -232, -223, -224}},
      {"Tight without JPEG", 7, true, true, -1, -1, V{7, 1, 16, 5, 2, 0, -239, -232, -223, -224}},
      {"levels 0", 7, false, false, 0, 0, V{7, 16, 5, 2, 0, -256, -32, -223, -224}},
      {"levels 9", 7, false, false, 9, 9, V{7, 16, 5, 2, 0, -247, -23, -223, -224}},
      {"Hextile preferred, level 6", 5, true, true, 6, -1,
       V{5, 1, 16, 2, 0, -250, -239, -232, -223, -224}},
      {"Raw preferred, no CopyRect, no cursor", 0, false, false, -1, -1,
       V{0, 16, 5, 2, -223, -224}},
      {"levels outside 0..9 not sent", 16, true, false, 10, 10, V{16, 1, 5, 2, 0, -223, -224}},
  };
  for (const Case& c : cases) {
    rfb::RemoteViewerCore core;
    core.setPreferredEncoding(c.preferred);
    core.allowCopyRect(c.copyRect);
    core.enableCursorShapeUpdates(c.cursor);
    core.setCompressionLevel(c.level);
    core.setJpegQualityLevel(c.quality);
    EXPECT_EQ(core.encodingListForTesting(), c.want) << c.label;
    EXPECT_THROW(core.sendPointerEvent(0, 1, 1), rfb::RfbException) << "not connected";
  }
}

TEST(WindowsSocket, SecondStartupIsRefused) {
  // Guarantees that the startup below is a repeated one, whichever tests ran before.
  rfb::WindowsSocket::ensureStarted();
  try {
    rfb::WindowsSocket::startup();
    FAIL() << "no exception";
  } catch (const rfb::RfbException& e) {
    EXPECT_EQ(e.message, L"WindowsSocket already initialized.");
  }
}

}  // namespace
