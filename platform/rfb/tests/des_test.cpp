#include <gtest/gtest.h>

#include <string>

#include "platform/rfb/auth.h"

namespace {

std::string Hex(const unsigned char* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s.push_back(d[p[i] >> 4]);
    s.push_back(d[p[i] & 15]);
  }
  return s;
}

unsigned char Mirror(unsigned char b) {
  unsigned char m = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) m |= static_cast<unsigned char>(0x80 >> i);
  return m;
}

// The classic DES example (key 133457799BBCDFF1, plaintext 0123456789ABCDEF). The
// challenge response mirrors the password's bits, so a password of mirrored key bytes
// must give the plain DES result in both halves.
TEST(VncDes, PublishedDesVectorThroughMirroredKey) {
  const unsigned char key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  std::string password;
  for (unsigned char k : key) password.push_back(static_cast<char>(Mirror(k)));
  const unsigned char block[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                   0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  unsigned char out[16];
  ASSERT_TRUE(rfb::VncEncryptChallenge(password, block, out));
  EXPECT_EQ(Hex(out, 16), "85e813540f0ab40585e813540f0ab405");
}

// Responses computed with the host's openssl (des-ecb, key = mirrored password bytes).
TEST(VncDes, ChallengeResponses) {
  unsigned char challenge[16];
  for (int i = 0; i < 16; ++i) challenge[i] = static_cast<unsigned char>(i);
  struct Case {
    const char* label;
    std::string password;
    const char* response;
  } cases[] = {
      {"eight characters", "pass1234", "347fb697af6577eb59ea23b55c25a3ff"},
      {"longer: only 8 used", "pass1234-and-more", "347fb697af6577eb59ea23b55c25a3ff"},
  };
  for (const Case& c : cases) {
    unsigned char out[16];
    ASSERT_TRUE(rfb::VncEncryptChallenge(c.password, challenge, out));
    EXPECT_EQ(Hex(out, 16), c.response) << c.label;
  }
  unsigned char a[16], b[16];
  rfb::VncEncryptChallenge("pass1235", challenge, a);
  rfb::VncEncryptChallenge("pass1234", challenge, b);
  EXPECT_NE(Hex(a, 16), Hex(b, 16)) << "one changed character changes the response";
}

}  // namespace
