/*
 * Takes a fresh connection through the RFB opening exchange up to the point where normal messages
 * begin. run() fixes the order: version, security type, authentication, ClientInit, ServerInit,
 * and the capability lists if type 16 was used. The minor version settled first is kept in minor_
 * and decides how later steps are laid out, so nothing may run ahead of agreeVersion(). Each stage
 * restarts the read deadline, which is lifted at the end. Failures leave as exceptions, with
 * AuthException reserved for authentication.
 */
#include "platform/rfb/handshake.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/rfb/client_messages.h"
#include "platform/rfb/remote_viewer_core.h"

namespace rfb {
namespace {

// These arrays have no terminating zero, so they must be compared by length, not as C strings.
const char kVendorStandard[4] = {'S', 'T', 'D', 'V'};
const char kVendorTight[4] = {'T', 'G', 'H', 'T'};
const char kNameNoTunnel[8] = {'N', 'O', 'T', 'U', 'N', 'N', 'E', 'L'};
const UINT32 kSecNone = 1, kSecVnc = 2, kSecTight = 16;

}  // namespace

std::wstring CleanText(const std::string& bytes) {
  std::wstring out;
  // Going through unsigned char keeps high bytes positive: 0xE9 becomes U+00E9. Line breaks and
  // other control codes below 32 are dropped, except tab.
  for (unsigned char c : bytes)
    if (c >= 32 || c == '\t') out.push_back(static_cast<wchar_t>(c));
  return out;
}

Handshake::Handshake(RfbInputStream* in, RfbOutputStream* out, CapabilitiesManager* caps,
                     bool shared, DWORD stepTimeoutMs)
    : in_(in), out_(out), caps_(caps), shared_(shared), stepTimeoutMs_(stepTimeoutMs) {}

void Handshake::step() { in_->setDeadline(stepTimeoutMs_); }

std::string Handshake::readText(UINT32 limit, const wchar_t* what) {
  UINT32 n = in_->readU32();
  // The length comes from the server, so it is checked before memory is set aside for it.
  if (n > limit) throw RfbException(std::wstring(what) + L" is too long.");
  std::string s(n, '\0');
  if (n) in_->readFully(&s[0], n);
  return s;
}

std::vector<Capability> Handshake::readCaps(UINT32 count) {
  if (count > CoreLimits::kMaxCapabilities) throw RfbException(L"Too many capabilities.");
  std::vector<Capability> list(count);
  for (auto& c : list) {
    c.code = in_->readU32();
    in_->readFully(c.vendor, 4);
    in_->readFully(c.name, 8);
  }
  return list;
}

void Handshake::readSecurityResult(bool afterNone) {
  step();
  UINT32 result = in_->readU32();
  if (result == 0) return;
  std::wstring reason = L"Authentication failed.";
  // Only 3.8 sends a reason after a failure; with an older version this read would wait for text
  // that does not come.
  if (minor_ >= 8) {
    std::wstring text = CleanText(readText(CoreLimits::kMaxText, L"The failure reason"));
    if (!text.empty()) reason = text;
  }
  if (afterNone) reason = L"The server refused the connection: " + reason;
  throw AuthException(static_cast<int>(result), reason);
}

// Runs the chosen scheme's exchange. code: 1 none, 2 VNC authentication.
void Handshake::runAuth(UINT32 code) {
  if (code == kSecNone) return;
  AuthHandler* handler = caps_->authHandler(code);
  // Version 3.3 gets here without an earlier handler check, because there the server alone picks
  // the type.
  if (!handler) throw AuthException(0, L"No password handler for VNC authentication.");
  step();
  handler->authenticate(in_, out_);
}

void Handshake::agreeVersion() {
  char version[13] = {};
  in_->readFully(version, 12);
  if (std::memcmp(version, "RFB ", 4) != 0 || version[7] != '.' || version[11] != '\n')
    throw RfbException(L"The server does not speak the RFB protocol.");
  // Positions 4 to 6 and 8 to 10 must be digits, so atoi below sees only numbers from 0 to 999.
  for (int i = 4; i < 11; ++i)
    if (i != 7 && (version[i] < '0' || version[i] > '9'))
      throw RfbException(L"The server does not speak the RFB protocol.");
  int major = std::atoi(std::string(version + 4, 3).c_str());
  int serverMinor = std::atoi(std::string(version + 8, 3).c_str());
  if (major != 3)
    throw RfbException(L"Unsupported RFB protocol version " + CleanText(std::string(version, 11)) +
                       L".");
  // Rounds down to a version spoken here: 3.889 becomes 8, 3.7 stays 7, and 3.5 becomes 3.
  minor_ = serverMinor >= 8 ? 8 : serverMinor == 7 ? 7 : 3;
  char reply[13];
  std::snprintf(reply, sizeof(reply), "RFB 003.%03d\n", minor_);
  out_->sendMessage(std::string(reply, 12));
}

UINT32 Handshake::chooseSecurity() {
  UINT32 type = 0;
  // In 3.3 the server dictates the type as a 32-bit number and expects no answer; later versions
  // send a list of bytes and wait for a choice.
  if (minor_ == 3) {
    type = in_->readU32();
    if (type == 0)
      throw RfbException(L"The server refused the connection: " +
                         CleanText(readText(CoreLimits::kMaxText, L"The failure reason")));
    if (type != kSecNone && type != kSecVnc)
      throw RfbException(L"Unsupported security type " + std::to_wstring(type) + L".");
    return type;
  }
  UINT8 count = in_->readU8();
  if (count == 0)
    throw RfbException(L"The server refused the connection: " +
                       CleanText(readText(CoreLimits::kMaxText, L"The failure reason")));
  std::vector<UINT8> offered(count);
  in_->readFully(offered.data(), count);
  bool wantsPassword = false;
  // The server's order decides. Without a password handler, an offer of 2, 1 skips 2 and settles
  // on 1.
  for (UINT8 t : offered) {
    if (t == kSecVnc && !caps_->authHandler(kSecVnc)) {
      wantsPassword = true;
      continue;
    }
    if (t == kSecNone || t == kSecVnc || t == kSecTight) {
      type = t;
      break;
    }
  }
  // Tested first so that the caller learns a password would have helped, rather than that nothing
  // was supported.
  if (type == 0 && wantsPassword) throw AuthException(0, L"The server requires a password.");
  if (type == 0) throw RfbException(L"The server offers no supported security type.");
  out_->sendMessage(std::string(1, static_cast<char>(type)));
  return type;
}

bool Handshake::authenticate(UINT32 type) {
  if (type == kSecNone) {
    // Before 3.8 no result follows type 1, so reading one would take bytes of ServerInit.
    if (minor_ >= 8) readSecurityResult(true);
    return false;
  }
  if (type == kSecVnc) {
    runAuth(kSecVnc);
    readSecurityResult(false);
    return false;
  }
  // Type 16 negotiates inside itself: first a tunnel, then an authentication scheme. An empty list
  // means there is nothing to choose, and no reply is sent for it.
  std::vector<Capability> tunnels = readCaps(in_->readU32());
  if (!tunnels.empty()) {
    auto it = std::find_if(tunnels.begin(), tunnels.end(), [](const Capability& c) {
      return c.code == 0 && c.is(kVendorTight, kNameNoTunnel);
    });
    if (it == tunnels.end()) throw RfbException(L"The server requires an unsupported tunnel.");
    std::string m;
    Put32(&m, 0);
    out_->sendMessage(m);
  }
  std::vector<Capability> auths = readCaps(in_->readU32());
  UINT32 chosen = kSecNone;
  if (!auths.empty()) {
    // Zero now marks "nothing usable found"; the default of no authentication holds only for an
    // empty list.
    chosen = 0;
    for (const Capability& c : auths) {
      // A code has its standard meaning only under the standard vendor, so the same number from
      // another vendor is passed over.
      if (std::memcmp(c.vendor, kVendorStandard, 4) != 0) continue;
      if (c.code == kSecNone || (c.code == kSecVnc && caps_->authHandler(kSecVnc))) {
        chosen = c.code;
        break;
      }
    }
    if (chosen == 0) throw AuthException(0, L"The server offers no supported authentication.");
    std::string m;
    Put32(&m, chosen);
    out_->sendMessage(m);
  }
  runAuth(chosen);
  // With no authentication, the result follows only in 3.8, as for plain type 1.
  if (chosen != kSecNone || minor_ >= 8) readSecurityResult(chosen == kSecNone);
  return true;
}

ServerInit Handshake::run() {
  step();
  agreeVersion();
  step();
  UINT32 type = chooseSecurity();
  step();
  bool tight = authenticate(type);
  out_->sendMessage(std::string(1, shared_ ? 1 : 0));
  step();
  ServerInit init;
  init.width = in_->readU16();
  init.height = in_->readU16();
  // The server's own pixel format and the desktop name are read only to move past them; neither is
  // kept.
  unsigned char serverFormat[16];
  in_->readFully(serverFormat, 16);
  readText(CoreLimits::kMaxText, L"The desktop name");
  if (tight) {
    // Three counts and two padding bytes come before the lists. Separate declarators run left to
    // right, which keeps the reads in wire order; reading inside the setServerCaps() call would
    // not guarantee that.
    UINT16 nServer = in_->readU16(), nClient = in_->readU16(), nEnc = in_->readU16();
    in_->readU16();
    std::vector<Capability> s = readCaps(nServer), c = readCaps(nClient), e = readCaps(nEnc);
    caps_->setServerCaps(std::move(s), std::move(c), std::move(e));
  }
  in_->setDeadline(INFINITE);  // a session may be quiet for as long as it likes
  return init;
}

}  // namespace rfb
