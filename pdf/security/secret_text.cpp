#include "pdf/security/secret_text.h"

#include <openssl/crypto.h>

#include <cstring>

void WipeBytes(void* data, size_t size) {
  if (data && size > 0) OPENSSL_cleanse(data, size);
}

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) Assign(other.view());
  return *this;
}

SecretText::SecretText(SecretText&& other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_size(other.m_size) {
  other.m_size = 0;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    Clear();
    m_bytes = std::move(other.m_bytes);
    m_size = other.m_size;
    other.m_size = 0;
  }
  return *this;
}

void SecretText::Assign(std::string_view text) {
  // A fresh buffer of the exact size: the old bytes are wiped first, and
  // nothing is ever moved by a growing string.
  auto bytes = std::make_unique<char[]>(text.size() + 1);
  if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
  bytes[text.size()] = '\0';
  Clear();
  m_bytes = std::move(bytes);
  m_size = text.size();
}

void SecretText::Clear() {
  if (m_bytes) WipeBytes(m_bytes.get(), m_size + 1);
  m_bytes.reset();
  m_size = 0;
}
