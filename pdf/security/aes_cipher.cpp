#include "pdf/security/aes_cipher.h"

#include <openssl/evp.h>

#include <cstring>

#include "pdf/security/crypto_library.h"

namespace {

const EVP_CIPHER* CbcFor(int keyLength) {
  if (keyLength == 16) return crypto_library::Aes128Cbc();
  if (keyLength == 32) return crypto_library::Aes256Cbc();
  return nullptr;
}

bool WholeBlocks(int length) {
  return length >= 0 && length % AesCipher::kBlockLength == 0;
}

}  // namespace

AesCipher::AesCipher() = default;

AesCipher::~AesCipher() {
  EVP_CIPHER_CTX_free(m_context);
}

bool AesCipher::Start(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
                      bool encrypt) {
  if (!cipher) return false;
  // Made on first use: most inputs are decrypted without AES, or not at all.
  if (!m_context) m_context = EVP_CIPHER_CTX_new();
  if (!m_context) return false;
  const int keyLength = EVP_CIPHER_get_key_length(cipher);
  // The strings and the stream of an object share its key, and from
  // revision 5 on every object does: with the same key only the IV is set,
  // which costs a third of setting up a key.
  if (cipher == m_cipher && encrypt == m_encrypt && keyLength <= kMaxKeyLength &&
      std::memcmp(key, m_key, static_cast<size_t>(keyLength)) == 0) {
    if (EVP_CipherInit_ex2(m_context, nullptr, nullptr, iv, encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(m_context, 0) == 1)
      return true;
  }
  m_cipher = nullptr;
  if (keyLength > kMaxKeyLength ||
      EVP_CipherInit_ex2(m_context, cipher, key, iv, encrypt ? 1 : 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(m_context, 0) != 1)
    return false;
  m_cipher = cipher;
  m_encrypt = encrypt;
  std::memcpy(m_key, key, static_cast<size_t>(keyLength));
  return true;
}

bool AesCipher::Run(const unsigned char* in, int length, unsigned char* out) {
  if (length == 0) return true;
  int written = 0;
  return EVP_CipherUpdate(m_context, out, &written, in, length) == 1 && written == length;
}

bool AesCipher::DecryptCbc(const unsigned char* key, int keyLength,
                           const unsigned char iv[kBlockLength], const unsigned char* in,
                           int length, unsigned char* out) {
  if (!WholeBlocks(length) || !Start(CbcFor(keyLength), key, iv, false)) return false;
  // The library takes the same buffer in and out, or two apart; output a
  // little below its input goes through a small buffer, piece by piece,
  // each piece written only after its input has been read.
  if (out == in || out + length <= in || in + length <= out) return Run(in, length, out);
  if (out > in) return false;
  unsigned char piece[4096];
  for (int done = 0; done < length;) {
    int n = length - done < static_cast<int>(sizeof piece) ? length - done : sizeof piece;
    if (!Run(in + done, n, piece)) return false;
    std::memcpy(out + done, piece, static_cast<size_t>(n));
    done += n;
  }
  return true;
}

bool AesCipher::EncryptCbc(const unsigned char* key, int keyLength,
                           const unsigned char iv[kBlockLength], const unsigned char* in,
                           int length, unsigned char* out) {
  return WholeBlocks(length) && Start(CbcFor(keyLength), key, iv, true) && Run(in, length, out);
}

bool AesCipher::DecryptEcb(const unsigned char* key, int keyLength, const unsigned char* in,
                           int length, unsigned char* out) {
  return keyLength == 32 && WholeBlocks(length) &&
         Start(crypto_library::Aes256Ecb(), key, nullptr, false) && Run(in, length, out);
}
