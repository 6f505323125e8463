#include "pdf/write/dedup/object_digest.h"

#include <openssl/evp.h>

ObjectDigest::ObjectDigest() : m_context(EVP_MD_CTX_new()) {}

ObjectDigest::~ObjectDigest() {
  EVP_MD_CTX_free(m_context);
}

void ObjectDigest::Reset() {
  m_ok = m_context && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1;
}

void ObjectDigest::Update(const char* data, size_t length) {
  if (m_ok && length > 0) m_ok = EVP_DigestUpdate(m_context, data, length) == 1;
}

bool ObjectDigest::Final(Value& digest) {
  unsigned int size = 0;
  const bool ok =
      m_ok && EVP_DigestFinal_ex(m_context, digest.data(), &size) == 1 && size == digest.size();
  m_ok = false;
  return ok;
}
