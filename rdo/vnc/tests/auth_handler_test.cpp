// The password handler keeps the plain password only until the authentication ran.
#include <gtest/gtest.h>

#include "platform/rfb/rfb_exception.h"
#include "platform/rfb/tcp_connection.h"
#include "rdo/vnc/viewer_instance.h"

namespace {

TEST(CViewerAuthenticationHandler, OffersThePasswordAndWipesItAfterAFailedExchange) {
  vnc::CViewerAuthenticationHandler handler;
  EXPECT_EQ(handler.getSecurityType(), 2);
  handler.setPassword(L"pass1234");
  std::wstring out;
  handler.getPassword(&out);
  EXPECT_EQ(out, L"pass1234");
  handler.getPassword(nullptr);  // a missing text object is ignored
  rfb::TcpConnection closed;     // never connected: the challenge cannot be read
  closed.close();
  rfb::RfbInputStream in(&closed);
  rfb::RfbOutputStream outStream(&closed);
  EXPECT_THROW(handler.authenticate(&in, &outStream), rfb::RfbException);
  EXPECT_FALSE(handler.holdsPasswordForTesting());
  handler.getPassword(&out);
  EXPECT_TRUE(out.empty());
}

TEST(CViewerAuthenticationHandler, RegistersForVncAuthentication) {
  vnc::CViewerAuthenticationHandler handler;
  rfb::CapabilitiesManager caps;
  handler.addAuthCapability(&caps);
  EXPECT_EQ(caps.authHandler(2), &handler);
  auto list = caps.authCapabilities();
  ASSERT_EQ(list.size(), 1u);
  const char vendor[4] = {'S', 'T', 'D', 'V'}, name[8] = {'V', 'N', 'C', 'A', 'U', 'T', 'H', '_'};
  EXPECT_TRUE(list[0].is(vendor, name));
  EXPECT_TRUE(list[0].description.empty());
}

}  // namespace
