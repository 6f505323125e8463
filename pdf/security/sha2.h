// SHA-256, SHA-384 and SHA-512 over libcrypto, for the password checks of
// revisions 5 and 6.
#pragma once

#include <openssl/types.h>

class Sha2 {
 public:
  static constexpr int kMaxDigestLength = 64;

  // bits is 256, 384 or 512; any other value gives a digest that fails.
  explicit Sha2(int bits);
  ~Sha2();
  Sha2(const Sha2&) = delete;
  Sha2& operator=(const Sha2&) = delete;

  int digestLength() const { return m_bits / 8; }
  // Starts a new message.
  bool Reset();
  bool Update(const unsigned char* data, int length);
  // Writes digestLength() bytes; false when the library failed anywhere
  // since the last Reset.
  bool Final(unsigned char* digest);

  static bool Digest(int bits, const unsigned char* data, int length, unsigned char* digest);

 private:
  int m_bits;
  const EVP_MD* m_md;
  EVP_MD_CTX* m_context;
  bool m_ok = false;
};
