// Authentication handlers, the capability table of security type 16 and the passive
// file-transfer capability.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/rfb/local_mutex.h"

namespace rfb {

class RfbInputStream;
class RfbOutputStream;
class CapabilitiesManager;

// One entry of a type-16 capability list: code, 4-byte vendor, 8-byte name.
struct Capability {
  UINT32 code = 0;
  char vendor[4] = {};
  char name[8] = {};
  std::string description;
  bool is(const char v[4], const char n[8]) const;
};

class AuthHandler {
 public:
  virtual ~AuthHandler();
  // Runs the security type's exchange on the streams; throws RfbException/AuthException.
  virtual void authenticate(RfbInputStream* input, RfbOutputStream* output) = 0;
  // Registers this handler with the core's capability table.
  virtual void addAuthCapability(CapabilitiesManager* caps) = 0;
  virtual int getSecurityType() = 0;
};

// VNC Authentication (security type 2): the 16-byte challenge encrypted with DES under
// the password's first 8 bytes (each byte bit-mirrored, as the protocol uses them).
class VncAuthenticationHandler : public AuthHandler {
 public:
  void authenticate(RfbInputStream* input, RfbOutputStream* output) override;
  virtual void getPassword(std::wstring* out) = 0;
};

// challenge (16 bytes) -> response (16 bytes) for the given password bytes (first 8 used).
// false only when DES fails.
bool VncEncryptChallenge(const std::string& password, const unsigned char challenge[16],
                         unsigned char response[16]);

// Capability table: the client's authentication handlers (by security type code) and the
// server's interaction capabilities learnt from security type 16. Thread-safe.
class CapabilitiesManager {
 public:
  void addAuthCapability(AuthHandler* handler, UINT32 code, const char vendor[4],
                         const char name[8], const std::string& description);
  // The handler registered for a code, or null. Handlers are borrowed.
  AuthHandler* authHandler(UINT32 code);
  std::vector<Capability> authCapabilities();

  // Filled by the core from the server's interaction lists (security type 16).
  void setServerCaps(std::vector<Capability> serverMessages, std::vector<Capability> clientMessages,
                     std::vector<Capability> encodings);
  const std::vector<Capability>& serverMessageCaps() const { return serverMsgs_; }
  const std::vector<Capability>& clientMessageCaps() const { return clientMsgs_; }
  const std::vector<Capability>& encodingCaps() const { return encodings_; }

  // Client message capabilities registered by extensions (none send anything here).
  void addClientMsgCapability(UINT32 code, const char vendor[4], const char name[8],
                              const std::string& description);

 private:
  LocalMutex lock_;
  std::vector<std::pair<AuthHandler*, Capability>> auth_;
  std::vector<Capability> extensionMsgs_;
  std::vector<Capability> serverMsgs_, clientMsgs_, encodings_;
};

// File transfer as this system uses it: it only learns the session's output stream and
// the server's message capabilities; it never sends a request.
class FileTransferCapability {
 public:
  void setInterface(RfbOutputStream* output, const std::vector<Capability>* serverMsgCaps);
  void addCapabilities(CapabilitiesManager* caps);
  RfbOutputStream* output() const { return output_; }

 private:
  RfbOutputStream* output_ = nullptr;                       // borrowed
  const std::vector<Capability>* serverMsgCaps_ = nullptr;  // borrowed
};

}  // namespace rfb
