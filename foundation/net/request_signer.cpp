/*
 * Turns a parameter map into a URL whose last parameter shows that the sender holds the access-key
 * secret. AddApiCommonParams fills the map, Init copies it beside the base URL, and GetSignedUrl
 * or BuildSignedUrl computes the signature and writes the URL. Names and values are encoded once
 * in CanonicalQuery and the whole query again in ComputeSignature, so a blank is signed as
 * "%2520". The secret is read from the API settings for each signature, not kept by Init.
 */
#include "foundation/net/request_signer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include "foundation/crypto/openssl_util.h"
#include "foundation/net/api_settings.h"

namespace quenta::net {

std::string GetTimeStamp() {
  time_t now = time(nullptr);
  struct tm local {};
  // On failure the result is empty, and AddApiCommonParams still adds the parameter with that
  // empty value.
  if (localtime_s(&local, &now) != 0) return {};
  char text[32];
  // strftime returns the length without the terminator; a stamp such as "2014-05-15T08:30:00Z"
  // needs 20 of the 32 characters.
  size_t n = strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &local);
  return std::string(text, n);
}

std::string NewReqId() {
  try {
    boost::uuids::random_generator generate;
    return boost::uuids::to_string(generate());
  } catch (const std::exception&) {
    return {};  // no entropy source; the caller's request goes out without a usable id
  }
}

// Assigns through operator[], so values already in the map under these names are replaced; calling
// it again on the same map renews the time stamp and the request id.
void AddApiCommonParams(RequestParams& params) {
  const ApiCredentials credentials = GetApiCredentials();
  params["format"] = "json";
  params["version"] = "2014-05-15";
  params["accessKeyId"] = credentials.accessKeyId;
  params["signMethod"] = "HMAC-SHA1";
  params["signVersion"] = "1.0";
  params["signNonce"] = credentials.signNonce;
  params["timeStamp"] = GetTimeStamp();
  params["reqId"] = NewReqId();
  params["taskTimeOut"] = "30";
}

void CRequestSigner::Init(const std::string& baseUrl, const RequestParams& params) {
  baseUrl_ = baseUrl;
  params_ = params;
}

std::string PercentEncode(const std::string& text, bool spaceAsPlus) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // The byte must be unsigned: 0xE4 gives the table indexes 14 and 4, thus "%E4", while a negative
  // char would index outside kHex.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ' && spaceAsPlus) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string CRequestSigner::UrlEncode(const std::string& text) {
  return PercentEncode(text, false);
}

int CRequestSigner::HmacSha1(const std::string& key, const std::string& data,
                             unsigned char** digest) {
  *digest = nullptr;
  unsigned char result[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), result, &length) ||
      length == 0) {
    return 0;
  }
  *digest = new unsigned char[length];
  std::copy(result, result + length, *digest);
  return static_cast<int>(length);
}

int CRequestSigner::Base64Encode(const unsigned char* bytes, int length, char** text) {
  *text = nullptr;
  std::string encoded;
  // The sign is checked before the cast, which would turn -1 into a huge size.
  if (length < 0 || !quenta::crypto::Base64Encode(bytes, static_cast<size_t>(length), &encoded)) {
    return -1;
  }
  *text = new char[encoded.size() + 1];
  // The terminator matters because ComputeSignature reads the buffer as a C string.
  std::copy(encoded.begin(), encoded.end(), *text);
  (*text)[encoded.size()] = '\0';
  return 0;
}

std::string CRequestSigner::CanonicalQuery() const {
  std::string query;
  for (const auto& [name, value] : params_) {
    // The signature cannot cover itself, so an old one in the map is left out of the signed text.
    if (name == "signature") continue;
    if (!query.empty()) query += '&';
    query += UrlEncode(name) + "=" + UrlEncode(value);
  }
  return query;
}

std::string CRequestSigner::ComputeSignature() {
  const std::string canonical = CanonicalQuery();
  const std::string encoded = UrlEncode(canonical);
  // The method is always "GET" in the text to sign, whatever the request later uses.
  const std::string toSign = "GET&" + UrlEncode("/") + "&" + encoded;
  // The "&" is part of the HMAC key; without it the digest is a different one.
  const std::string key = GetApiCredentials().accessKeySecret + "&";

  std::string signature;
  unsigned char* digest = nullptr;
  int digestLength = HmacSha1(key, toSign, &digest);
  // When either step fails the signature stays empty, which BuildSignedUrl takes as failure.
  if (digestLength > 0) {
    char* text = nullptr;
    if (Base64Encode(digest, digestLength, &text) == 0) signature = text;
    delete[] text;
  }
  delete[] digest;

  if (printIntermediates_) {
    printf("params_sort---> %s\n", canonical.c_str());
    printf("encode_params----> %s\n", encoded.c_str());
    printf("sha1_string---> %s\n", toSign.c_str());
    printf("signature_str----> %s\n", signature.c_str());
    fflush(stdout);
  }
  return signature;
}

bool CRequestSigner::BuildSignedUrl(std::string& url) {
  if (baseUrl_.empty() || params_.empty()) return false;
  // Computed before url is touched, so that a failure leaves the caller's string as it was.
  const std::string signature = ComputeSignature();
  if (signature.empty()) return false;
  std::string query;
  for (const auto& [name, value] : params_) {
    if (_stricmp(name.c_str(), "signature") == 0) continue;
    if (!query.empty()) query += '&';
    query += name + "=" + UrlEncode(value);
  }
  // No separator is added after the base URL, so it must already end in "?". The signature is
  // Base64 and can hold "+", "/" and "=", hence the encoding.
  url = baseUrl_ + query + "&signature=" + UrlEncode(signature);
  return true;
}

std::string CRequestSigner::GetSignedUrl() {
  std::string url;
  if (!BuildSignedUrl(url)) return {};
  return url;
}

}  // namespace quenta::net
