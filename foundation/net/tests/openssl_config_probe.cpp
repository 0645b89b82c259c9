// Started by the OpenSSL configuration test: "dir" prints the configuration folder libcrypto
// was built with; "hmac" prints the HMAC-SHA1 of a published test vector through the signer.
#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/net/request_signer.h"

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "dir") == 0) {
    printf("%s\n", OpenSSL_version(OPENSSL_DIR));
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "hmac") == 0) {
    unsigned char* digest = nullptr;
    const int n =
        quenta::net::CRequestSigner::HmacSha1(std::string(20, '\x0b'), "Hi There", &digest);
    for (int i = 0; i < n; ++i) printf("%02x", digest[i]);
    printf("\n");
    delete[] digest;
    return n == 20 ? 0 : 1;
  }
  return 2;
}
