// libcrypto's own SHA-256 routines rather than its EVP interface: the first
// EVP digest loads the provider machinery, some 2 MB of a run whose whole
// budget is 16 MB. The routines are deprecated in favour of EVP, not gone.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "pdf/write/dedup/object_digest.h"

#include <openssl/sha.h>

struct ObjectDigest::Context {
  SHA256_CTX sha;
};

ObjectDigest::ObjectDigest() : m_context(std::make_unique<Context>()) {}

ObjectDigest::~ObjectDigest() = default;

void ObjectDigest::Reset() {
  m_ok = SHA256_Init(&m_context->sha) == 1;
}

void ObjectDigest::Update(const char* data, size_t length) {
  if (m_ok && length > 0) m_ok = SHA256_Update(&m_context->sha, data, length) == 1;
}

bool ObjectDigest::Final(Value& digest) {
  const bool ok = m_ok && SHA256_Final(digest.data(), &m_context->sha) == 1;
  m_ok = false;
  return ok;
}
