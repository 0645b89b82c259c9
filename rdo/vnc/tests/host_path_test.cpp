/*
 * Checks how an address text is split into a VNC host, a port and an optional SSH part, and how a
 * connection record builds on that. The table feeds texts to HostPath::Parse and compares the
 * getters; a refused text must leave null texts and zero ports. The record tests go through
 * SetHost, which drops white space before the text is parsed, and through the copy constructor,
 * whose result must hold equal values in storage of its own.
 */
#include "rdo/vnc/host_path.h"

#include <gtest/gtest.h>

#include <string>

#include "rdo/vnc/vnc_connection_record.h"

namespace {

using vnc::HostPath;
using vnc::VncConnectionRecord;

TEST(HostPath, ParseTable) {
  // These must outlive the table, because one row keeps h255.c_str() as its expected host. 255
  // characters are accepted and 256 refused.
  const std::string h255(255, 'a'), h256(256, 'a');
  struct Case {
    const char* label;
    std::string text;
    bool ok;
    const char* host;
    int port;
    // Null skips the comparison of the SSH host; the port in sshPort is still checked, with 0 for
    // a text without an SSH part.
    const char* ssh;
    int sshPort;
  } cases[] = {
      {"plain address", "10.0.0.5", true, "10.0.0.5", 5900, nullptr, 0},
      {"display 1", "10.0.0.5:1", true, "10.0.0.5", 5901, nullptr, 0},
      {"display 99", "10.0.0.5:99", true, "10.0.0.5", 5999, nullptr, 0},
      {"100 is a port", "10.0.0.5:100", true, "10.0.0.5", 100, nullptr, 0},
      {"port 5901", "10.0.0.5:5901", true, "10.0.0.5", 5901, nullptr, 0},
      {"double colon 1", "10.0.0.5::1", true, "10.0.0.5", 1, nullptr, 0},
      {"double colon 5900", "10.0.0.5::5900", true, "10.0.0.5", 5900, nullptr, 0},
      {"display 0", "host:0", true, "host", 5900, nullptr, 0},
      {"port 65535", "host::65535", true, "host", 65535, nullptr, 0},
      {"port above 65535 refused", "host:65536", false, nullptr, 0, nullptr, 0},
      {"double colon above 65535 refused", "host::99999", false, nullptr, 0, nullptr, 0},
      {"lone colon", "10.0.0.5:", false, nullptr, 0, nullptr, 0},
      {"double colon without digits", "10.0.0.5::", false, nullptr, 0, nullptr, 0},
      {"six digits", "10.0.0.5:123456", false, nullptr, 0, nullptr, 0},
      {"letter in port", "10.0.0.5:59a1", false, nullptr, 0, nullptr, 0},
      {"colon and port only", ":5901", true, "localhost", 5901, nullptr, 0},
      {"empty", "", false, nullptr, 0, nullptr, 0},
      {"ssh part", "user@gw:2222/10.0.0.5:1", true, "10.0.0.5", 5901, "user@gw", 2222},
      {"ssh without port", "gw/host", true, "host", 5900, "gw", 22},
      {"ssh port above 65535", "gw:70000/host", false, nullptr, 0, nullptr, 0},
      {"ssh port part without ssh host", ":22/host", false, nullptr, 0, nullptr, 0},
      {"empty ssh host", "/host", false, nullptr, 0, nullptr, 0},
      {"ssh port with letter", "gw:22x/host", false, nullptr, 0, nullptr, 0},
      {"two at signs", "a@b@gw/host", false, nullptr, 0, nullptr, 0},
      {"ssh user of 33", std::string(33, 'u') + "@gw/host", false, nullptr, 0, nullptr, 0},
      {"ssh user of 32", std::string(32, 'u') + "@gw/host", true, "host", 5900, nullptr, 22},
      {"host of 255", h255, true, h255.c_str(), 5900, nullptr, 0},
      {"host of 256", h256, false, nullptr, 0, nullptr, 0},
      {"host characters", "Ab-9_x.example", true, "Ab-9_x.example", 5900, nullptr, 0},
      {"exclamation mark", "bad!host", false, nullptr, 0, nullptr, 0},
      {"IPv6 literal", "2001:db8::1", false, nullptr, 0, nullptr, 0},
      {"too long", std::string(558, 'a'), false, nullptr, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    HostPath p;
    ASSERT_EQ(p.Parse(c.text.c_str()), c.ok) << c.label;
    if (!c.ok) {
      EXPECT_EQ(p.GetVncHost(), nullptr) << c.label;
      EXPECT_EQ(p.GetPath(), nullptr) << c.label;
      EXPECT_EQ(p.GetVncPort(), 0) << c.label;
      EXPECT_EQ(p.GetSshPort(), 0) << c.label;
      continue;
    }
    EXPECT_STREQ(p.GetVncHost(), c.host) << c.label;
    EXPECT_EQ(p.GetVncPort(), c.port) << c.label;
    // The path is the whole text as given, SSH part included, not a normalised form.
    EXPECT_STREQ(p.GetPath(), c.text.c_str()) << c.label;
    if (c.ssh) {
      EXPECT_STREQ(p.GetSshHost(), c.ssh) << c.label;
    }
    EXPECT_EQ(p.GetSshPort(), c.sshPort) << c.label;
  }
}

TEST(HostPath, FailedParseClearsEarlierResult) {
  HostPath p;
  ASSERT_TRUE(p.Parse("host:2"));
  EXPECT_FALSE(p.Parse("host:"));
  EXPECT_EQ(p.GetVncHost(), nullptr);
  EXPECT_EQ(p.GetVncPort(), 0);
  // The default port is not part of the parse result, so a failure leaves it at 5900 while the
  // parsed port drops to 0.
  EXPECT_EQ(p.GetDefaultPort(), 5900);
  EXPECT_FALSE(p.Parse(nullptr));
}

TEST(VncConnectionRecord, SetHostRemovesBlanksAnywhere) {
  VncConnectionRecord r;
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.Address().GetVncPort(), 0);
  r.SetHost(L" 10.0.\t0.5 \r\n: 1 ");
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_STREQ(r.Address().GetVncHost(), "10.0.0.5");
  EXPECT_EQ(r.Address().GetVncPort(), 5901);
  EXPECT_EQ(r.GetHostText(), L"10.0.0.5:1");

  r.SetHost(L"bad host!");
  EXPECT_FALSE(r.IsEmpty()) << "a failed parse still marks the record as set";
  EXPECT_EQ(r.GetHostText(), L"");
  EXPECT_EQ(r.Address().GetVncPort(), 0);
}

TEST(VncConnectionRecord, CopyParsesAgainAndKeepsEverything) {
  VncConnectionRecord r;
  r.SetHost(L"user@gw:2222/10.0.0.5:1");
  r.SetPlainPassword(L"secret");
  // Only a value to compare after the copy; no window with this handle is used.
  r.SetParent(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234)));
  EXPECT_FALSE(r.SetTag(std::string(40, 't'))) << "cut to 31 bytes";
  VncConnectionRecord c(r);
  EXPECT_STREQ(c.Address().GetVncHost(), "10.0.0.5");
  EXPECT_EQ(c.Address().GetVncPort(), 5901);
  EXPECT_EQ(c.Address().GetSshPort(), 2222);
  // On two char pointers this compares addresses, not characters, so it fails if both records
  // share one buffer.
  EXPECT_NE(c.Address().GetVncHost(), r.Address().GetVncHost()) << "its own texts";
  EXPECT_TRUE(c.IsPasswordSet());
  EXPECT_EQ(c.GetObscuredPassword(), r.GetObscuredPassword());
  EXPECT_EQ(c.GetPlainPassword(), L"secret");
  EXPECT_EQ(c.GetParent(), r.GetParent());
  EXPECT_EQ(std::string(c.GetTag()), std::string(31, 't'));
  // Compares 32 bytes: the 31 characters kept and the terminating zero.
  EXPECT_EQ(0, memcmp(c.GetTag(), r.GetTag(), 32));
}

}  // namespace
