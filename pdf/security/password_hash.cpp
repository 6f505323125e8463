#include "pdf/security/password_hash.h"

#include <cstring>

#include "pdf/security/aes_cipher.h"
#include "pdf/security/sha2.h"

namespace {

constexpr int kRepeat = 64;
constexpr int kMinRounds = 64;
constexpr int kMaxRoundInput = kMaxAes256PasswordLength + Sha2::kMaxDigestLength + 48;

bool Revision6(const unsigned char* password, int passwordLength, const unsigned char* salt,
               const unsigned char* userData, int userDataLength,
               unsigned char hash[kPasswordHashLength]) {
  Sha2 sha256(256);
  Sha2 sha384(384);
  Sha2 sha512(512);
  Sha2* byRemainder[3] = {&sha256, &sha384, &sha512};
  unsigned char k[Sha2::kMaxDigestLength];
  int kLength = 32;
  if (!sha256.Update(password, passwordLength) || !sha256.Update(salt, kPasswordSaltLength) ||
      !sha256.Update(userData, userDataLength) || !sha256.Final(k))
    return false;

  AesCipher aes;
  // The round's input, 64 times over, is encrypted in place.
  unsigned char data[kRepeat * kMaxRoundInput];
  for (int round = 1;; ++round) {
    int one = passwordLength + kLength + userDataLength;
    if (passwordLength > 0) std::memcpy(data, password, static_cast<size_t>(passwordLength));
    std::memcpy(data + passwordLength, k, static_cast<size_t>(kLength));
    if (userDataLength > 0)
      std::memcpy(data + passwordLength + kLength, userData, static_cast<size_t>(userDataLength));
    for (int filled = one; filled < kRepeat * one; filled *= 2)
      std::memcpy(data + filled, data, static_cast<size_t>(filled));
    const int length = kRepeat * one;
    if (!aes.EncryptCbc(k, 16, k + 16, data, length, data)) return false;
    // The first 16 bytes as a big number, modulo 3, pick the next digest;
    // 256 is 1 modulo 3, so the byte sum gives the same remainder.
    int sum = 0;
    for (int i = 0; i < 16; ++i) sum += data[i];
    Sha2& next = *byRemainder[sum % 3];
    if (!next.Update(data, length) || !next.Final(k)) return false;
    kLength = next.digestLength();
    if (round >= kMinRounds && data[length - 1] <= round - 32) break;
  }
  std::memcpy(hash, k, kPasswordHashLength);
  return true;
}

}  // namespace

bool HashPassword(int R, const unsigned char* password, int passwordLength,
                  const unsigned char salt[kPasswordSaltLength], const unsigned char* userData,
                  int userDataLength, unsigned char hash[kPasswordHashLength]) {
  if (passwordLength < 0 || !password) passwordLength = 0;
  if (passwordLength > kMaxAes256PasswordLength) passwordLength = kMaxAes256PasswordLength;
  if (userDataLength < 0 || !userData) userDataLength = 0;
  if (userDataLength > kAes256EntryLength) userDataLength = kAes256EntryLength;
  if (R == 6) return Revision6(password, passwordLength, salt, userData, userDataLength, hash);
  if (R != 5) return false;
  Sha2 sha(256);
  return sha.Update(password, passwordLength) && sha.Update(salt, kPasswordSaltLength) &&
         sha.Update(userData, userDataLength) && sha.Final(hash);
}
