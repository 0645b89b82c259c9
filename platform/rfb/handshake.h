// The opening exchange of a session (internal): protocol version, security type and
// authentication, ClientInit and ServerInit, and the capability lists of security type 16.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/rfb/auth.h"
#include "platform/rfb/tcp_connection.h"

namespace rfb {

// What the server announced in its ServerInit. The size is not checked yet.
struct ServerInit {
  int width = 0, height = 0;
};

class Handshake {
 public:
  // All borrowed. shared: the ClientInit's shared flag. Each step (version, security
  // types, authentication, security result, ServerInit) must arrive within stepTimeoutMs.
  Handshake(RfbInputStream* in, RfbOutputStream* out, CapabilitiesManager* caps, bool shared,
            DWORD stepTimeoutMs);
  // Throws RfbException, or AuthException for a refused or impossible authentication.
  ServerInit run();

 private:
  void step();  // the next step's time starts
  void agreeVersion();
  UINT32 chooseSecurity();         // the security type; 0 never returns
  bool authenticate(UINT32 type);  // true for type 16 (its init ends with capability lists)
  void readSecurityResult(bool afterNone);
  void runAuth(UINT32 code);
  std::string readText(UINT32 limit, const wchar_t* what);
  std::vector<Capability> readCaps(UINT32 count);

  RfbInputStream* in_;
  RfbOutputStream* out_;
  CapabilitiesManager* caps_;
  bool shared_;
  DWORD stepTimeoutMs_;
  int minor_ = 3;
};

// Text from the server (reasons, names) is shown to people: printable Latin-1 only.
std::wstring CleanText(const std::string& bytes);

}  // namespace rfb
