/*
 * Answers the VNC password challenge and keeps the table that maps security type codes to
 * handlers. A handler's authenticate() reads the challenge, asks its subclass for the password and
 * sends back the encrypted response. The capability table is filled by the add and set calls and
 * searched by code; the functions here that touch its lists hold lock_ while they do so. Handlers
 * and streams are held as plain pointers that nothing here deletes.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // the single-DES block API is what the protocol needs
#include "platform/rfb/auth.h"

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstring>

#include "platform/rfb/rfb_exception.h"
#include "platform/rfb/tcp_connection.h"

namespace rfb {

// Both fields are fixed-width bytes without a terminator, so memcmp compares full widths; the code
// takes no part in the match.
bool Capability::is(const char v[4], const char n[8]) const {
  return std::memcmp(vendor, v, 4) == 0 && std::memcmp(name, n, 8) == 0;
}

AuthHandler::~AuthHandler() = default;

bool VncEncryptChallenge(const std::string& password, const unsigned char challenge[16],
                         unsigned char response[16]) {
  // The protocol's DES key is the password with the bits of every byte in reverse order.
  DES_cblock key = {};
  // A shorter password leaves the remaining key bytes zero, and bytes after the eighth have no
  // effect.
  for (size_t i = 0; i < 8 && i < password.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(password[i]), m = 0;
    // Bit 0 moves to bit 7 and so on: 'a' is 0x61 (01100001) and becomes 0x86 (10000110).
    for (int bit = 0; bit < 8; ++bit)
      if (b & (1 << bit)) m |= static_cast<unsigned char>(0x80 >> bit);
    key[i] = m;
  }
  DES_key_schedule schedule;
  // The unchecked variant accepts any key; mirrored password bytes do not generally have the odd
  // parity that the checked call demands.
  DES_set_key_unchecked(&key, &schedule);
  // The two 8-byte halves are encrypted independently under the same key, with no chaining.
  for (int block = 0; block < 2; ++block) {
    DES_cblock in, out;
    std::memcpy(in, challenge + block * 8, 8);
    DES_ecb_encrypt(&in, &out, &schedule, DES_ENCRYPT);
    std::memcpy(response + block * 8, out, 8);
  }
  // A plain memset on locals about to go out of scope could be optimised away; OPENSSL_cleanse is
  // not.
  OPENSSL_cleanse(&key, sizeof(key));
  OPENSSL_cleanse(&schedule, sizeof(schedule));
  return true;
}

void VncAuthenticationHandler::authenticate(RfbInputStream* input, RfbOutputStream* output) {
  unsigned char challenge[16], response[16];
  input->readFully(challenge, sizeof(challenge));
  std::wstring password;
  getPassword(&password);
  std::string narrow;
  if (!password.empty()) {
    // The first call only measures. With an explicit length no terminator is counted, so n is
    // exactly the size narrow needs.
    int n = WideCharToMultiByte(CP_ACP, 0, password.c_str(), static_cast<int>(password.size()),
                                nullptr, 0, nullptr, nullptr);
    if (n > 0) {
      narrow.resize(static_cast<size_t>(n));
      WideCharToMultiByte(CP_ACP, 0, password.c_str(), static_cast<int>(password.size()),
                          &narrow[0], n, nullptr, nullptr);
    }
  }
  VncEncryptChallenge(narrow, challenge, response);
  // Both copies are wiped before their strings release the memory; for an empty string the length
  // is zero.
  SecureZeroMemory(&narrow[0], narrow.size());
  SecureZeroMemory(&password[0], password.size() * sizeof(wchar_t));
  // The length is passed explicitly because the response is binary and may contain zero bytes.
  output->sendMessage(std::string(reinterpret_cast<char*>(response), sizeof(response)));
}

namespace {

Capability MakeCapability(UINT32 code, const char vendor[4], const char name[8],
                          const std::string& description) {
  Capability c;
  c.code = code;
  std::memcpy(c.vendor, vendor, 4);
  std::memcpy(c.name, name, 8);
  c.description = description;
  return c;
}

}  // namespace

void CapabilitiesManager::addAuthCapability(AuthHandler* handler, UINT32 code, const char vendor[4],
                                            const char name[8], const std::string& description) {
  const Capability c = MakeCapability(code, vendor, name, description);
  AutoLock l(lock_);
  for (auto& entry : auth_) {
    if (entry.second.code == code) {  // a second registration replaces the first
      // The entry keeps its place in the list, and codes stay unique, which authHandler() relies
      // on when it returns the first match.
      entry = {handler, c};
      return;
    }
  }
  auth_.push_back({handler, c});
}

AuthHandler* CapabilitiesManager::authHandler(UINT32 code) {
  AutoLock l(lock_);
  for (auto& entry : auth_)
    if (entry.second.code == code) return entry.first;
  return nullptr;
}

std::vector<Capability> CapabilitiesManager::authCapabilities() {
  AutoLock l(lock_);
  std::vector<Capability> out;
  // Copies the entries in registration order, so the caller can walk the result without the lock.
  for (auto& entry : auth_) out.push_back(entry.second);
  return out;
}

void CapabilitiesManager::setServerCaps(std::vector<Capability> serverMessages,
                                        std::vector<Capability> clientMessages,
                                        std::vector<Capability> encodings) {
  AutoLock l(lock_);
  serverMsgs_ = std::move(serverMessages);
  clientMsgs_ = std::move(clientMessages);
  encodings_ = std::move(encodings);
}

void CapabilitiesManager::addClientMsgCapability(UINT32 code, const char vendor[4],
                                                 const char name[8],
                                                 const std::string& description) {
  const Capability c = MakeCapability(code, vendor, name, description);
  AutoLock l(lock_);
  // No search for an existing code here: registering one twice leaves two entries.
  extensionMsgs_.push_back(c);
}

void FileTransferCapability::setInterface(RfbOutputStream* output,
                                          const std::vector<Capability>* serverMsgCaps) {
  output_ = output;
  serverMsgCaps_ = serverMsgCaps;
}

void FileTransferCapability::addCapabilities(CapabilitiesManager* caps) {
  // Nothing to announce: this client never starts a file transfer.
  (void)caps;
}

}  // namespace rfb
