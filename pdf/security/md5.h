// MD5 message digest (RFC 1321), used only to derive the keys of encrypted
// inputs.
#pragma once

#include <cstdint>

class Md5 {
 public:
  static constexpr int kDigestLength = 16;

  Md5() { Reset(); }
  void Reset();
  void Update(const unsigned char* data, int length);
  // Writes the digest and resets, ready for a new message.
  void Final(unsigned char digest[kDigestLength]);

  static void Digest(const unsigned char* data, int length, unsigned char digest[kDigestLength]);

 private:
  void Transform(const unsigned char block[64]);

  uint32_t m_state[4];
  uint64_t m_bitCount;
  unsigned char m_block[64];
};
