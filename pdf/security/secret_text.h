// A password held for the run. Its bytes live in one buffer of their own
// and are wiped whenever they are dropped, so that no copy of a password
// stays behind in freed memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

// Overwrites size bytes at data in a way the compiler keeps.
void WipeBytes(void* data, size_t size);

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { Assign(text); }
  SecretText(const SecretText& other) { Assign(other.view()); }
  SecretText& operator=(const SecretText& other);
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText() { Clear(); }

  void Assign(std::string_view text);
  // Wipes and frees the bytes.
  void Clear();

  bool empty() const { return m_size == 0; }
  size_t size() const { return m_size; }
  // NUL-terminated; "" when empty.
  const char* c_str() const { return m_bytes ? m_bytes.get() : ""; }
  std::string_view view() const { return {c_str(), m_size}; }
  const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(c_str()); }

 private:
  std::unique_ptr<char[]> m_bytes;
  size_t m_size = 0;
};
