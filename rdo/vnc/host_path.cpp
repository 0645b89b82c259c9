/*
 * Parses a host text in stages: Split cuts it at the first '/' and at colons, Parse checks the
 * ports and fills in defaults, and Validate checks the names. Parse clears the object first and
 * stores its results only after the last check, so a refused text leaves nothing behind.
 */
#include "rdo/vnc/host_path.h"

#include <cstring>

namespace vnc {
namespace {

const size_t kMaxText = 557;
const size_t kMaxHost = 255;
const size_t kMaxUser = 32;
const int kMaxPort = 65535;

// Refuses an empty text, so that std::stoi always gets a digit; the callers' limit of five digits
// keeps the number within an int.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// An empty text passes; Validate tests for that separately.
bool HostChars(const std::string& s) {
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

HostPath::~HostPath() { Clear(); }

void HostPath::Clear() {
  hasPath_ = hasSsh_ = hasVnc_ = false;
  path_.clear();
  sshHost_.clear();
  vncHost_.clear();
  sshPort_ = 0;
  vncPort_ = 0;
}

// "me@gw:2222/pc:1" gives "me@gw", ":2222", "pc" and ":1"; the port parts keep their colons. In
// "gw/pc:1" the colon lies behind the slash and belongs to the VNC part. A second '/' stays in the
// VNC part and fails a later check.
bool HostPath::Split(const std::string& text, Parts* p) {
  std::string vncPart = text;
  size_t slash = text.find('/');
  if (slash != std::string::npos) {
    p->hasSsh = true;
    size_t colon = text.find(':');
    size_t hostEnd = (colon != std::string::npos && colon < slash) ? colon : slash;
    p->sshHost = text.substr(0, hostEnd);
    p->sshPortPart = text.substr(hostEnd, slash - hostEnd);
    vncPart = text.substr(slash + 1);
  }
  size_t colon = vncPart.find(':');
  if (colon == std::string::npos) {
    p->vncHost = vncPart;
  } else {
    p->vncHost = vncPart.substr(0, colon);
    p->portPart = vncPart.substr(colon);
    p->hasPortPart = true;
  }
  return true;
}

bool HostPath::Validate(const Parts& p) {
  if (p.hasSsh) {
    size_t at = p.sshHost.find('@');
    if (at != std::string::npos) {
      std::string user = p.sshHost.substr(0, at), gateway = p.sshHost.substr(at + 1);
      if (user.empty() || user.size() > kMaxUser || gateway.empty() || gateway.size() > kMaxHost)
        return false;
      if (!HostChars(user) || !HostChars(gateway)) return false;  // also refuses a second '@'
    } else {
      if (p.sshHost.empty() || p.sshHost.size() > kMaxHost || !HostChars(p.sshHost)) return false;
    }
  }
  return !p.vncHost.empty() && p.vncHost.size() <= kMaxHost && HostChars(p.vncHost);
}

bool HostPath::Parse(const char* text) {
  Clear();
  if (!text) return false;
  std::string s(text);
  if (s.empty() || s.size() > kMaxText) return false;

  Parts p;
  Split(s, &p);
  if (p.vncHost.empty() && p.sshHost.empty() && p.portPart.empty()) return false;
  if (!p.sshPortPart.empty() && p.sshHost.empty()) return false;

  int sshPort = 0;
  if (p.hasSsh) {
    // The user and '@' are still part of sshHost here, so they count towards this limit.
    if (p.sshHost.size() > kMaxHost) return false;
    sshPort = 22;
    if (!p.sshPortPart.empty()) {
      if (p.sshPortPart.size() < 2 || p.sshPortPart.size() > 6 || p.sshPortPart[0] != ':' ||
          !AllDigits(p.sshPortPart.substr(1)))
        return false;
      sshPort = std::stoi(p.sshPortPart.substr(1));
      if (sshPort > kMaxPort) return false;  // the connection takes a 16-bit port
    }
  }

  // Lets ":1" and "gw/" parse without a VNC host. It must come before Validate, which refuses an
  // empty one.
  if (p.vncHost.empty()) p.vncHost = "localhost";
  if (p.vncHost.size() > kMaxHost) return false;

  int vncPort = defaultPort_;
  if (p.hasPortPart) {
    const std::string& part = p.portPart;
    // With the default port 5900, "pc::80" gives port 80, "pc:80" gives 5980 and "pc:100" gives
    // 100. A colon without digits is refused.
    if (part.size() >= 2 && part[1] == ':') {
      std::string digits = part.substr(2);
      if (digits.size() < 1 || digits.size() > 5 || !AllDigits(digits)) return false;
      vncPort = std::stoi(digits);
    } else {
      std::string digits = part.substr(1);
      if (digits.size() < 1 || digits.size() > 5 || !AllDigits(digits)) return false;
      int n = std::stoi(digits);
      vncPort = n <= 99 ? defaultPort_ + n : n;
    }
    if (vncPort > kMaxPort) return false;  // refused rather than wrapped to 16 bits
  }

  if (!Validate(p)) return false;

  hasPath_ = true;
  path_ = s;
  hasSsh_ = p.hasSsh;
  sshHost_ = p.sshHost;
  hasVnc_ = true;
  vncHost_ = p.vncHost;
  sshPort_ = sshPort;
  vncPort_ = vncPort;
  return true;
}

}  // namespace vnc
