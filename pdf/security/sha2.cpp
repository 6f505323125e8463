/*
 * Computes SHA-2 digests through libcrypto. m_ok remembers a failure: later Updates then skip the
 * library and Final returns false, so checking Final alone is enough. An unknown bit size fails
 * the same way, through its null digest.
 */
#include "pdf/security/sha2.h"

#include <openssl/evp.h>

#include "pdf/security/crypto_library.h"

namespace {

const EVP_MD* DigestFor(int bits) {
  switch (bits) {
    case 256:
      return crypto_library::Sha256();
    case 384:
      return crypto_library::Sha384();
    case 512:
      return crypto_library::Sha512();
    default:
      return nullptr;
  }
}

}  // namespace

Sha2::Sha2(int bits) : m_bits(bits), m_md(DigestFor(bits)), m_context(EVP_MD_CTX_new()) {
  Reset();
}

Sha2::~Sha2() {
  EVP_MD_CTX_free(m_context);
}

bool Sha2::Reset() {
  m_ok = m_md && m_context && EVP_DigestInit_ex2(m_context, m_md, nullptr) == 1;
  return m_ok;
}

bool Sha2::Update(const unsigned char* data, int length) {
  // Empty input is no error, and its pointer is never looked at.
  if (length <= 0) return m_ok;
  m_ok = m_ok && EVP_DigestUpdate(m_context, data, static_cast<size_t>(length)) == 1;
  return m_ok;
}

bool Sha2::Final(unsigned char* digest) {
  unsigned int written = 0;
  bool ok = m_ok && EVP_DigestFinal_ex(m_context, digest, &written) == 1 &&
            static_cast<int>(written) == digestLength();
  // Runs after a failure too, so the next message starts afresh.
  Reset();
  return ok;
}

bool Sha2::Digest(int bits, const unsigned char* data, int length, unsigned char* digest) {
  Sha2 sha(bits);
  return sha.Update(data, length) && sha.Final(digest);
}
