/*
 * Keeps the obscuring key in one process-wide buffer, so a password obscured before a key change
 * is not revealed correctly after it.
 */
#include "rdo/vnc/vnc_settings.h"

#include <cstring>

namespace vnc {
namespace {
const unsigned char kDefaultObscureKey[8] = {0x51, 0x76, 0x52, 0x6f, 0x6f, 0x56, 0x6e, 0x63};
unsigned char g_key[8] = {0x51, 0x76, 0x52, 0x6f, 0x6f, 0x56, 0x6e, 0x63};
}  // namespace

const unsigned char* VncSettings::PasswordObscureKey() { return g_key; }

void VncSettings::SetPasswordObscureKeyForTesting(const unsigned char* key8) {
  std::memcpy(g_key, key8 ? key8 : kDefaultObscureKey, 8);
}

}  // namespace vnc
