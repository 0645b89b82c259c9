// Signed query strings for the web API: the common parameter set and CRequestSigner, which
// turns a base URL and a key-sorted parameter map into a URL carrying an HMAC-SHA1 signature.
#pragma once

#include <map>
#include <string>

namespace quenta::net {

// Names and values are UTF-8; std::map orders names by bytes ("Zeta" before "alpha").
using RequestParams = std::map<std::string, std::string>;
// One parameter: its name and value. Inserting one keeps a value the map already has.
using RequestParam = RequestParams::value_type;

// Percent-encodes every byte but A-Z a-z 0-9 "-_.~" as upper-case "%XX"; a blank becomes "+"
// when spaceAsPlus (form bodies), else "%20" (signed query strings).
std::string PercentEncode(const std::string& text, bool spaceAsPlus);

// "%Y-%m-%dT%H:%M:%SZ" of the local time. The "Z" is a literal although the time is local:
// the service expects exactly this text, so keep it until the service changes.
std::string GetTimeStamp();
// A new random version-4 UUID, 36 lower-case characters with dashes.
std::string NewReqId();
// Puts the parameters every request carries into the map (format, version, accessKeyId,
// signMethod, signVersion, signNonce, timeStamp, reqId, taskTimeOut); the caller adds "action"
// and its own parameters.
void AddApiCommonParams(RequestParams& params);

class CRequestSigner {
 public:
  CRequestSigner() = default;

  // Stores the base URL (appended to unchanged, e.g. ".../statistics?") and a copy of the map.
  void Init(const std::string& baseUrl, const RequestParams& params);

  // The signed URL; empty when the base URL or the map is empty or signing failed.
  std::string GetSignedUrl();
  // Writes the signed URL and returns true; false (output untouched) when the base URL or the
  // map is empty or no signature could be computed: an unsigned request is never built.
  bool BuildSignedUrl(std::string& url);

  // Base64 HMAC-SHA1 of the canonical query under the access-key secret; empty on failure.
  std::string ComputeSignature();

  // Prints the canonical query, its encoding, the string to sign and the signature to stdout
  // (the error reporter's diagnostic build). Off by default; never prints the secret.
  void SetPrintIntermediates(bool on) { printIntermediates_ = on; }

  // Percent-encoding: letters, digits and "-_.~" stay, a space is "%20", every other byte is
  // "%XX" with upper-case hex.
  static std::string UrlEncode(const std::string& text);
  // HMAC-SHA1 of data under key; *digest receives a new[] buffer the caller delete[]s.
  // Returns the digest length (20), 0 on failure (then *digest is null).
  static int HmacSha1(const std::string& key, const std::string& data, unsigned char** digest);
  // Standard Base64 without line breaks; *text receives a new[] zero-terminated buffer the
  // caller delete[]s. Returns 0 on success, -1 on failure (a negative length or an input too long
  // to encode; then *text is null).
  static int Base64Encode(const unsigned char* bytes, int length, char** text);

 private:
  std::string CanonicalQuery() const;

  RequestParams params_;
  std::string baseUrl_;
  bool printIntermediates_ = false;
};

}  // namespace quenta::net
