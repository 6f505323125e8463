// RC4 stream cipher; encrypting and decrypting are the same operation.
#pragma once

class Rc4 {
 public:
  // Keys of 1 to 256 bytes; a longer key is cut to 256 bytes, an empty one
  // leaves the data unchanged.
  Rc4(const unsigned char* key, int keyLength);
  // Transforms length bytes in place, continuing the key stream.
  void Apply(unsigned char* data, int length) { Apply(data, data, length); }
  // The same from in to out (the same buffer, or two apart).
  void Apply(const unsigned char* in, unsigned char* out, int length);

  // One-shot form: a fresh key stream over data.
  static void Crypt(const unsigned char* key, int keyLength, unsigned char* data, int length);

 private:
  unsigned char m_s[256];
  unsigned char m_i = 0;
  unsigned char m_j = 0;
  bool m_keyed = false;
};
