// SHA-256 from libcrypto: libcurl's TLS already loads it, and its
// implementation uses the CPU's SHA extensions where present, so hashing
// keeps up with a fast local transfer.
#include <openssl/evp.h>

#include "download/module/impl.h"

namespace quillix::download::module {

void* Sha256New() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

void Sha256Update(void* state, const void* bytes, size_t n) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state), bytes, n);
}

void Sha256Final(void* state, unsigned char digest[32]) {
  auto* ctx = static_cast<EVP_MD_CTX*>(state);
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
}

void Sha256Free(void* state) { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state)); }

}  // namespace quillix::download::module
