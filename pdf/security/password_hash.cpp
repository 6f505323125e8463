#include "pdf/security/password_hash.h"

#include <cstring>
#include <mutex>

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

// A run often takes one document more than once (a cover sheet before each
// part, the same form filled in again, copies of one file), and every
// revision 6 check costs a millisecond. The last hashes are kept, each
// under a digest of everything that went into it; no password is kept.
class RecentHashes {
 public:
  static RecentHashes& Get() {
    static RecentHashes recent;
    return recent;
  }

  // The digest of the hash's inputs; false when the library fails.
  static bool InputDigest(const unsigned char* password, int passwordLength,
                          const unsigned char* salt, const unsigned char* userData,
                          int userDataLength, unsigned char digest[32]) {
    const unsigned char lengths[2] = {static_cast<unsigned char>(passwordLength),
                                      static_cast<unsigned char>(userDataLength)};
    Sha2 sha(256);
    return sha.Update(lengths, 2) && sha.Update(password, passwordLength) &&
           sha.Update(salt, kPasswordSaltLength) && sha.Update(userData, userDataLength) &&
           sha.Final(digest);
  }
  bool Find(const unsigned char digest[32], unsigned char hash[kPasswordHashLength]) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& entry : m_entries) {
      if (entry.used && std::memcmp(entry.digest, digest, 32) == 0) {
        std::memcpy(hash, entry.hash, kPasswordHashLength);
        return true;
      }
    }
    return false;
  }
  void Add(const unsigned char digest[32], const unsigned char hash[kPasswordHashLength]) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry& entry = m_entries[m_next];
    m_next = (m_next + 1) % kEntries;
    std::memcpy(entry.digest, digest, 32);
    std::memcpy(entry.hash, hash, kPasswordHashLength);
    entry.used = true;
  }

 private:
  // An input takes three hashes: the owner check, the user check and the
  // key of the user password.
  static constexpr int kEntries = 6;
  struct Entry {
    unsigned char digest[32];
    unsigned char hash[kPasswordHashLength];
    bool used = false;
  };
  // The entries of a new output's dictionary are hashed on a thread of
  // their own while inputs are opened.
  mutable std::mutex m_mutex;
  Entry m_entries[kEntries];
  int m_next = 0;
};

}  // namespace

bool HashPassword(int R, const unsigned char* password, int passwordLength,
                  const unsigned char salt[kPasswordSaltLength], const unsigned char* userData,
                  int userDataLength, unsigned char hash[kPasswordHashLength]) {
  if (passwordLength < 0 || !password) passwordLength = 0;
  if (passwordLength > kMaxAes256PasswordLength) passwordLength = kMaxAes256PasswordLength;
  if (userDataLength < 0 || !userData) userDataLength = 0;
  if (userDataLength > kAes256EntryLength) userDataLength = kAes256EntryLength;
  if (R == 6) {
    unsigned char digest[32];
    bool known =
        RecentHashes::InputDigest(password, passwordLength, salt, userData, userDataLength, digest);
    if (known && RecentHashes::Get().Find(digest, hash)) return true;
    if (!Revision6(password, passwordLength, salt, userData, userDataLength, hash)) return false;
    if (known) RecentHashes::Get().Add(digest, hash);
    return true;
  }
  if (R != 5) return false;
  Sha2 sha(256);
  return sha.Update(password, passwordLength) && sha.Update(salt, kPasswordSaltLength) &&
         sha.Update(userData, userDataLength) && sha.Final(hash);
}
