#include "pdf/security/standard_security.h"

#include <cstdint>
#include <cstring>

#include "pdf/security/md5.h"
#include "pdf/security/password_hash.h"
#include "pdf/security/rc4.h"
#include "pdf/security/secret_text.h"

namespace {

constexpr int kMd5KeyLength = 16;
constexpr int kPermsLength = 16;

const unsigned char* Bytes(const DynString& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

void PadText(const DynString& text, unsigned char padded[kPaddedPasswordLength]) {
  PadPassword(Bytes(text), text.length(), padded);
}

void Wipe(DynString& text) {
  if (!text.IsSharedEmpty()) WipeBytes(text.data(), static_cast<size_t>(text.capacity()));
  text = DynString();
}

// Key bits as bytes, at most the 16 an MD5 digest gives; 0 below one byte.
int BytesOf(int bits) {
  int n = bits / 8;
  if (n > kMd5KeyLength) n = kMd5KeyLength;
  return n > 0 ? n : 0;
}

}  // namespace

StandardSecurity::~StandardSecurity() {
  ForgetPasswords();
  WipeBytes(m_fileKey, sizeof m_fileKey);
}

void StandardSecurity::ForgetPasswords() {
  Wipe(m_userPassword);
  Wipe(m_ownerPassword);
}

void StandardSecurity::Load(const EncryptionFacts& facts) {
  m_facts = facts;
  const int V = facts.V;
  const int R = facts.R;
  m_keyBits = V > 1 && facts.keyBits > 0 ? facts.keyBits : 40;
  // The key length follows from /V (and revision 2, which is 40-bit only);
  // only handlers of /V 2 and 3 take it from /Length. Writers do state
  // lengths that do not fit (40 bits with a /Length of 128, crypt filter
  // lengths in bits or bytes), so the stated length is tried second.
  int implied = BytesOf(m_keyBits);
  if (R >= 5) {
    implied = kMaxKeyLength;
  } else if (V <= 1 || R == 2) {
    implied = 5;
  } else if (V >= 4) {
    implied = kMd5KeyLength;
  }
  int stated = R >= 5 ? 0 : BytesOf(facts.keyBits > 0 ? facts.keyBits : 40);
  // A /V 2 or 3 handler without a length defaults to 40 bits, yet writers
  // that drop the entry mostly meant 128: the checks tell which one it is.
  if (facts.keyBits <= 0 && (V == 2 || V == 3) && R >= 3) stated = kMd5KeyLength;
  m_candidates[0] = implied;
  m_candidates[1] = stated != implied ? stated : 0;
  m_keyLength = implied;
  m_loaded = true;
}

void StandardSecurity::LoadFailed() {
  m_loaded = false;
}

bool StandardSecurity::ComputeDocumentKey(const unsigned char padded[kPaddedPasswordLength],
                                          unsigned char key[kMaxKeyLength]) const {
  return ComputeDocumentKey(padded, m_keyLength, key);
}

bool StandardSecurity::ComputeDocumentKey(const unsigned char padded[kPaddedPasswordLength], int n,
                                          unsigned char key[kMaxKeyLength]) const {
  if (!m_loaded || Aes256() || n <= 0 || n > kMd5KeyLength) return false;
  unsigned char permissions[4];
  // Unsigned, so that the shifts work on the plain bit pattern of a negative value. The low byte
  // goes first: -4 gives fc ff ff ff.
  uint32_t p = static_cast<uint32_t>(m_facts.P);
  for (int i = 0; i < 4; ++i) permissions[i] = static_cast<unsigned char>(p >> (8 * i));
  Md5 md5;
  md5.Update(padded, kPaddedPasswordLength);
  md5.Update(Bytes(m_facts.O), m_facts.O.length());
  md5.Update(permissions, 4);
  md5.Update(Bytes(m_facts.fileId0), m_facts.fileId0.length());
  // Revisions from 5 on have returned above, so in effect this is revision 4 alone.
  if (m_facts.R >= 4 && !m_facts.encryptMetadata) {
    static const unsigned char kMetadataInClear[4] = {0xff, 0xff, 0xff, 0xff};
    md5.Update(kMetadataInClear, 4);
  }
  unsigned char digest[Md5::kDigestLength];
  md5.Final(digest);
  if (m_facts.R > 2) {
    // Each round hashes only the first n bytes of the digest before it, unlike the owner rounds in
    // CheckOwnerWith, which take all 16. Input and output share a buffer, so Digest must have read
    // its input before it writes.
    for (int round = 0; round < 50; ++round) Md5::Digest(digest, n, digest);
  }
  std::memcpy(key, digest, static_cast<size_t>(n));
  return true;
}

bool StandardSecurity::CheckUserPassword(const unsigned char padded[kPaddedPasswordLength]) {
  for (int n : m_candidates) {
    if (n > 0 && CheckUserWith(padded, n)) return true;
  }
  // Reached only when every candidate failed; a key from an earlier successful check is dropped as
  // well.
  return Failed();
}

bool StandardSecurity::CheckUserWith(const unsigned char padded[kPaddedPasswordLength], int n) {
  unsigned char key[kMaxKeyLength];
  if (!ComputeDocumentKey(padded, n, key)) return false;
  const DynString& U = m_facts.U;
  if (m_facts.R <= 2) {
    if (U.length() < kPaddedPasswordLength) return false;
    unsigned char check[kPaddedPasswordLength];
    // Revision 2 stores the padding string encrypted with the document key, so the whole of it can
    // be compared.
    std::memcpy(check, kPasswordPadding, sizeof check);
    Rc4::Crypt(key, n, check, sizeof check);
    if (std::memcmp(check, U.data(), sizeof check) != 0) return false;
    return Authenticated(key, n);
  }
  if (U.length() < Md5::kDigestLength) return false;
  Md5 md5;
  md5.Update(kPasswordPadding, kPaddedPasswordLength);
  md5.Update(Bytes(m_facts.fileId0), m_facts.fileId0.length());
  unsigned char check[Md5::kDigestLength];
  md5.Final(check);
  // Pass 0 uses the key itself, since XOR with 0 changes nothing; passes 1 to 19 each use a
  // variant of it.
  for (int i = 0; i < 20; ++i) {
    unsigned char roundKey[kMaxKeyLength];
    for (int k = 0; k < n; ++k) roundKey[k] = static_cast<unsigned char>(key[k] ^ i);
    Rc4::Crypt(roundKey, n, check, sizeof check);
  }
  if (std::memcmp(check, U.data(), sizeof check) != 0) return false;
  return Authenticated(key, n);
}

bool StandardSecurity::CheckOwnerPassword(const unsigned char padded[kPaddedPasswordLength]) {
  for (int n : m_candidates) {
    if (n > 0 && CheckOwnerWith(padded, n)) return true;
  }
  return Failed();
}

// n serves twice, as the length of the RC4 key that opens /O and as the document key length of the
// user check, so each candidate has to go through both steps.
bool StandardSecurity::CheckOwnerWith(const unsigned char padded[kPaddedPasswordLength], int n) {
  if (!m_loaded || Aes256() || n <= 0 || n > kMd5KeyLength ||
      m_facts.O.length() < kPaddedPasswordLength)
    return false;
  unsigned char digest[Md5::kDigestLength];
  Md5::Digest(padded, kPaddedPasswordLength, digest);
  if (m_facts.R > 2) {
    for (int round = 0; round < 50; ++round) Md5::Digest(digest, Md5::kDigestLength, digest);
  }
  unsigned char user[kPaddedPasswordLength];
  std::memcpy(user, m_facts.O.data(), sizeof user);
  if (m_facts.R <= 2) {
    Rc4::Crypt(digest, n, user, sizeof user);
  } else {
    // RC4 XORs a key stream onto the data, so running the same twenty keys again undoes the
    // encryption.
    for (int i = 19; i >= 0; --i) {
      unsigned char roundKey[kMaxKeyLength];
      for (int k = 0; k < n; ++k) roundKey[k] = static_cast<unsigned char>(digest[k] ^ i);
      Rc4::Crypt(roundKey, n, user, sizeof user);
    }
  }
  // The decrypted bytes are a padded password already and go in without PadPassword. A wrong owner
  // password gives noise here, which the user check turns down.
  return CheckUserWith(user, n);
}

bool StandardSecurity::CheckAes256UserPassword(const unsigned char* password, int length) {
  if (!UnwrapFileKey(password, length, m_facts.U, m_facts.UE, false)) return Failed();
  return true;
}

bool StandardSecurity::CheckAes256OwnerPassword(const unsigned char* password, int length) {
  if (!UnwrapFileKey(password, length, m_facts.O, m_facts.OE, true)) return Failed();
  return true;
}

// entry is /U or /O: the hash of the password, its check salt and its key
// salt; wrapped is /UE or /OE, the file key encrypted with the hash of the
// password under the key salt. Owner hashes take /U in as well.
bool StandardSecurity::UnwrapFileKey(const unsigned char* password, int length,
                                     const DynString& entry, const DynString& wrapped, bool owner) {
  const DynString& U = m_facts.U;
  // The strings are read at fixed offsets from here on, so short ones must stop here. An owner
  // check also needs a full /U, as its bytes enter the hash.
  if (!m_loaded || !Aes256() || entry.length() < kAes256EntryLength ||
      wrapped.length() < kMaxKeyLength || (owner && U.length() < kAes256EntryLength))
    return false;
  const unsigned char* salts = Bytes(entry) + kPasswordHashLength;
  const unsigned char* userData = owner ? Bytes(U) : nullptr;
  const int userDataLength = owner ? kAes256EntryLength : 0;
  unsigned char hash[kPasswordHashLength];
  if (!HashPassword(m_facts.R, password, length, salts, userData, userDataLength, hash) ||
      std::memcmp(hash, entry.data(), kPasswordHashLength) != 0)
    return false;
  // The first hash has proved the password and is overwritten; the hash under the second salt is
  // the AES key for the wrapped file key.
  if (!HashPassword(m_facts.R, password, length, salts + kPasswordSaltLength, userData,
                    userDataLength, hash))
    return false;
  static const unsigned char kZeroIv[AesCipher::kBlockLength] = {};
  unsigned char key[kMaxKeyLength];
  if (!m_aes.DecryptCbc(hash, kPasswordHashLength, kZeroIv, Bytes(wrapped), kMaxKeyLength, key))
    return false;
  // PermsMatch goes first, so a key that fails it never reaches m_fileKey.
  return PermsMatch(key) && Authenticated(key, kMaxKeyLength);
}

// /Perms is the permissions, "adb" and padding, encrypted with the file key:
// it shows that the key is right and /P is the one the writer gave.
bool StandardSecurity::PermsMatch(const unsigned char key[kMaxKeyLength]) {
  if (m_facts.perms.length() < kPermsLength) return false;
  unsigned char perms[kPermsLength];
  if (!m_aes.DecryptEcb(key, kMaxKeyLength, Bytes(m_facts.perms), kPermsLength, perms))
    return false;
  if (perms[9] != 'a' || perms[10] != 'd' || perms[11] != 'b') return false;
  uint32_t p = static_cast<uint32_t>(m_facts.P);
  for (int i = 0; i < 4; ++i) {
    if (perms[i] != static_cast<unsigned char>(p >> (8 * i))) return false;
  }
  return true;
}

bool StandardSecurity::SetOwnerPassword(const char* text) {
  Wipe(m_ownerPassword);
  m_ownerPassword = DynString(text);
  // A user check with the stored user password first would leave nothing
  // behind: the owner check replaces the key, or drops it, either way. It
  // is not run; in revision 6 it would cost two slow hashes.
  if (Aes256()) return CheckAes256OwnerPassword(Bytes(m_ownerPassword), m_ownerPassword.length());
  unsigned char padded[kPaddedPasswordLength];
  PadText(m_ownerPassword, padded);
  return CheckOwnerPassword(padded);
}

bool StandardSecurity::SetUserPassword(const char* text) {
  Wipe(m_userPassword);
  m_userPassword = DynString(text);
  if (m_ownerPassword.empty()) m_ownerPassword = m_userPassword;
  if (Aes256()) return CheckAes256UserPassword(Bytes(m_userPassword), m_userPassword.length());
  unsigned char padded[kPaddedPasswordLength];
  PadText(m_userPassword, padded);
  return CheckUserPassword(padded);
}

bool StandardSecurity::ObjectKey(int objNum, int generation, unsigned char key[kMaxKeyLength],
                                 int* keyLength, bool aes) const {
  const int n = m_keyLength;
  if (m_noKey || n == 0) {
    if (keyLength) *keyLength = 0;
    return false;
  }
  if (Aes256()) {
    std::memcpy(key, m_fileKey, kMaxKeyLength);
    if (keyLength) *keyLength = kMaxKeyLength;
    return true;
  }
  static const unsigned char kAesSalt[4] = {'s', 'A', 'l', 'T'};
  // Room for the longest case: 16 key bytes, 5 number bytes and 4 salt bytes. The 32-byte key has
  // returned above.
  unsigned char material[kMd5KeyLength + 5 + sizeof kAesSalt];
  std::memcpy(material, m_fileKey, static_cast<size_t>(n));
  uint32_t num = static_cast<uint32_t>(objNum);
  uint32_t gen = static_cast<uint32_t>(generation);
  // The low three bytes of the object number, then the low two of the generation, low byte first:
  // object 258, generation 0 gives 02 01 00 00 00.
  material[n] = static_cast<unsigned char>(num);
  material[n + 1] = static_cast<unsigned char>(num >> 8);
  material[n + 2] = static_cast<unsigned char>(num >> 16);
  material[n + 3] = static_cast<unsigned char>(gen);
  material[n + 4] = static_cast<unsigned char>(gen >> 8);
  int materialLength = n + 5;
  if (aes) {
    std::memcpy(material + materialLength, kAesSalt, sizeof kAesSalt);
    materialLength += sizeof kAesSalt;
  }
  unsigned char digest[Md5::kDigestLength];
  Md5::Digest(material, materialLength, digest);
  // A 5-byte document key gives 10 bytes; from 11 bytes on the result stays at the digest's 16.
  int length = n + 5 < kMd5KeyLength ? n + 5 : kMd5KeyLength;
  std::memcpy(key, digest, static_cast<size_t>(length));
  if (keyLength) *keyLength = length;
  return true;
}

bool StandardSecurity::Authenticated(const unsigned char key[kMaxKeyLength], int n) {
  // Copies n bytes only, so after a shorter key the tail of m_fileKey still holds older bytes;
  // readers must go by m_keyLength.
  std::memcpy(m_fileKey, key, static_cast<size_t>(n));
  // Replaces the length Load chose with the one that matched, so ObjectKey and the public
  // ComputeDocumentKey use it from now on.
  m_keyLength = n;
  m_encryptionActive = true;
  m_noKey = false;
  return true;
}

bool StandardSecurity::Failed() {
  // m_fileKey and m_keyLength keep their values; this flag is what stops ObjectKey from using
  // them.
  m_noKey = true;
  m_encryptionActive = false;
  return false;
}
