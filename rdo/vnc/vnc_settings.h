// Built-in values of the VNC session, kept in one place.
#pragma once

namespace vnc {

// The 8-byte DES key that obscures stored VNC passwords. Only this program obscures and
// reveals them, so the value only has to stay the same between the two.
struct VncSettings {
  static const unsigned char* PasswordObscureKey();  // 8 bytes
  // Replaces the key for the rest of the process (tests); null restores the default.
  static void SetPasswordObscureKeyForTesting(const unsigned char* key8);
};

}  // namespace vnc
