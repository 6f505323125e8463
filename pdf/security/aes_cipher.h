// AES (keys of 16 or 32 bytes) in CBC mode, and ECB for the single block of
// a permissions check, over libcrypto. Padding is the caller's concern:
// every length is a whole number of blocks.
#pragma once

#include <openssl/types.h>

class AesCipher {
 public:
  static constexpr int kBlockLength = 16;

  AesCipher();
  ~AesCipher();
  AesCipher(const AesCipher&) = delete;
  AesCipher& operator=(const AesCipher&) = delete;

  // Decrypts length bytes. out may be in itself, or lie below in in the
  // same buffer (the data moves to the front as it is decrypted, as when
  // the IV in front of it is dropped). False for a key of another length,
  // a length that is no whole number of blocks, or a failing library.
  bool DecryptCbc(const unsigned char* key, int keyLength, const unsigned char iv[kBlockLength],
                  const unsigned char* in, int length, unsigned char* out);
  // in and out are the same or apart.
  bool EncryptCbc(const unsigned char* key, int keyLength, const unsigned char iv[kBlockLength],
                  const unsigned char* in, int length, unsigned char* out);
  // 32-byte keys only.
  bool DecryptEcb(const unsigned char* key, int keyLength, const unsigned char* in, int length,
                  unsigned char* out);

 private:
  bool Start(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
             bool encrypt);
  bool Run(const unsigned char* in, int length, unsigned char* out);

  static constexpr int kMaxKeyLength = 32;

  EVP_CIPHER_CTX* m_context = nullptr;
  // What the context was last set up with.
  const EVP_CIPHER* m_cipher = nullptr;
  bool m_encrypt = false;
  unsigned char m_key[kMaxKeyLength] = {};
};
