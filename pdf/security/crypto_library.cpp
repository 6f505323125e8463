#include "pdf/security/crypto_library.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

namespace crypto_library {
namespace {

// A context of our own does not read the system's OpenSSL configuration, so
// what decrypts an input does not depend on how the machine is set up. The
// algorithms are fetched on first use: runs without encrypted inputs never
// start the library.
class Library {
 public:
  static Library& Get() {
    static Library library;
    return library;
  }
  ~Library() {
    for (EVP_CIPHER* cipher : m_ciphers) EVP_CIPHER_free(cipher);
    for (EVP_MD* md : m_digests) EVP_MD_free(md);
    if (m_provider) OSSL_PROVIDER_unload(m_provider);
    OSSL_LIB_CTX_free(m_context);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const EVP_CIPHER* Cipher(int which, const char* name) {
    if (!m_ciphers[which] && m_provider)
      m_ciphers[which] = EVP_CIPHER_fetch(m_context, name, nullptr);
    return m_ciphers[which];
  }
  bool Random(unsigned char* out, int length) {
    return m_provider && length >= 0 &&
           RAND_bytes_ex(m_context, out, static_cast<size_t>(length), 0) == 1;
  }
  const EVP_MD* Digest(int which, const char* name) {
    if (!m_digests[which] && m_provider) m_digests[which] = EVP_MD_fetch(m_context, name, nullptr);
    return m_digests[which];
  }

 private:
  Library() {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    m_context = OSSL_LIB_CTX_new();
    if (m_context) m_provider = OSSL_PROVIDER_load(m_context, "default");
  }

  OSSL_LIB_CTX* m_context = nullptr;
  OSSL_PROVIDER* m_provider = nullptr;
  EVP_CIPHER* m_ciphers[3] = {};
  EVP_MD* m_digests[3] = {};
};

}  // namespace

const EVP_CIPHER* Aes128Cbc() {
  return Library::Get().Cipher(0, "AES-128-CBC");
}
const EVP_CIPHER* Aes256Cbc() {
  return Library::Get().Cipher(1, "AES-256-CBC");
}
const EVP_CIPHER* Aes256Ecb() {
  return Library::Get().Cipher(2, "AES-256-ECB");
}
const EVP_MD* Sha256() {
  return Library::Get().Digest(0, "SHA2-256");
}
const EVP_MD* Sha384() {
  return Library::Get().Digest(1, "SHA2-384");
}
const EVP_MD* Sha512() {
  return Library::Get().Digest(2, "SHA2-512");
}

bool RandomBytes(unsigned char* out, int length) {
  return Library::Get().Random(out, length);
}

}  // namespace crypto_library
