#include "pdf/security/standard_security.h"

#include <cstdint>
#include <cstring>

#include "pdf/security/md5.h"
#include "pdf/security/rc4.h"

namespace {

const unsigned char* Bytes(const DynString& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

void PadText(const DynString& text, unsigned char padded[kPaddedPasswordLength]) {
  PadPassword(Bytes(text), text.length(), padded);
}

}  // namespace

void StandardSecurity::Load(int P, int V, int keyBits, int R, const DynString& O,
                            const DynString& U, const DynString& fileId0) {
  m_permissions = P;
  m_V = V;
  m_keyBits = V > 1 && keyBits > 0 ? keyBits : 40;
  m_R = R;
  m_fileO = O;
  m_fileU = U;
  m_fileId0 = fileId0;
  m_loaded = true;
}

void StandardSecurity::LoadFailed() {
  m_loaded = false;
}

int StandardSecurity::keyLength() const {
  int n = m_keyBits / 8;
  // A /Length beyond 128 bits would overrun the 16 bytes an MD5 digest gives.
  if (n > kMaxKeyLength) n = kMaxKeyLength;
  return n > 0 ? n : 0;
}

bool StandardSecurity::ComputeDocumentKey(const unsigned char padded[kPaddedPasswordLength],
                                          unsigned char key[kMaxKeyLength]) const {
  const int n = keyLength();
  if (!m_loaded || n == 0) return false;
  unsigned char permissions[4];
  uint32_t p = static_cast<uint32_t>(m_permissions);
  for (int i = 0; i < 4; ++i) permissions[i] = static_cast<unsigned char>(p >> (8 * i));
  Md5 md5;
  md5.Update(padded, kPaddedPasswordLength);
  md5.Update(Bytes(m_fileO), m_fileO.length());
  md5.Update(permissions, 4);
  md5.Update(Bytes(m_fileId0), m_fileId0.length());
  unsigned char digest[Md5::kDigestLength];
  md5.Final(digest);
  if (m_R > 2) {
    for (int round = 0; round < 50; ++round) Md5::Digest(digest, n, digest);
  }
  std::memcpy(key, digest, static_cast<size_t>(n));
  return true;
}

bool StandardSecurity::CheckUserPassword(const unsigned char padded[kPaddedPasswordLength]) {
  unsigned char key[kMaxKeyLength];
  if (!ComputeDocumentKey(padded, key)) return Failed();
  const int n = keyLength();
  if (m_R <= 2) {
    if (m_fileU.length() < kPaddedPasswordLength) return Failed();
    unsigned char check[kPaddedPasswordLength];
    std::memcpy(check, kPasswordPadding, sizeof check);
    Rc4::Crypt(key, n, check, sizeof check);
    if (std::memcmp(check, m_fileU.data(), sizeof check) != 0) return Failed();
    return Authenticated(key);
  }
  if (m_fileU.length() < Md5::kDigestLength) return Failed();
  Md5 md5;
  md5.Update(kPasswordPadding, kPaddedPasswordLength);
  md5.Update(Bytes(m_fileId0), m_fileId0.length());
  unsigned char check[Md5::kDigestLength];
  md5.Final(check);
  for (int i = 0; i < 20; ++i) {
    unsigned char roundKey[kMaxKeyLength];
    for (int k = 0; k < n; ++k) roundKey[k] = static_cast<unsigned char>(key[k] ^ i);
    Rc4::Crypt(roundKey, n, check, sizeof check);
  }
  if (std::memcmp(check, m_fileU.data(), sizeof check) != 0) return Failed();
  return Authenticated(key);
}

bool StandardSecurity::CheckOwnerPassword(const unsigned char padded[kPaddedPasswordLength]) {
  const int n = keyLength();
  if (!m_loaded || n == 0 || m_fileO.length() < kPaddedPasswordLength) return Failed();
  unsigned char digest[Md5::kDigestLength];
  Md5::Digest(padded, kPaddedPasswordLength, digest);
  if (m_R > 2) {
    for (int round = 0; round < 50; ++round) Md5::Digest(digest, Md5::kDigestLength, digest);
  }
  unsigned char user[kPaddedPasswordLength];
  std::memcpy(user, m_fileO.data(), sizeof user);
  if (m_R <= 2) {
    Rc4::Crypt(digest, n, user, sizeof user);
  } else {
    for (int i = 19; i >= 0; --i) {
      unsigned char roundKey[kMaxKeyLength];
      for (int k = 0; k < n; ++k) roundKey[k] = static_cast<unsigned char>(digest[k] ^ i);
      Rc4::Crypt(roundKey, n, user, sizeof user);
    }
  }
  return CheckUserPassword(user);
}

bool StandardSecurity::SetOwnerPassword(const char* text) {
  m_ownerPassword = DynString(text);
  unsigned char padded[kPaddedPasswordLength];
  PadText(m_userPassword, padded);
  CheckUserPassword(padded);
  PadText(m_ownerPassword, padded);
  return CheckOwnerPassword(padded);
}

bool StandardSecurity::SetUserPassword(const char* text) {
  m_userPassword = DynString(text);
  if (m_ownerPassword.empty()) m_ownerPassword = m_userPassword;
  unsigned char padded[kPaddedPasswordLength];
  PadText(m_userPassword, padded);
  return CheckUserPassword(padded);
}

bool StandardSecurity::ObjectKey(int objNum, int generation, unsigned char key16[kMaxKeyLength],
                                 int* keyLength) const {
  const int n = this->keyLength();
  if (m_noKey || n == 0) {
    if (keyLength) *keyLength = 0;
    return false;
  }
  unsigned char material[kMaxKeyLength + 5];
  std::memcpy(material, m_fileKey, static_cast<size_t>(n));
  uint32_t num = static_cast<uint32_t>(objNum);
  uint32_t gen = static_cast<uint32_t>(generation);
  material[n] = static_cast<unsigned char>(num);
  material[n + 1] = static_cast<unsigned char>(num >> 8);
  material[n + 2] = static_cast<unsigned char>(num >> 16);
  material[n + 3] = static_cast<unsigned char>(gen);
  material[n + 4] = static_cast<unsigned char>(gen >> 8);
  unsigned char digest[Md5::kDigestLength];
  Md5::Digest(material, n + 5, digest);
  int length = n + 5 < kMaxKeyLength ? n + 5 : kMaxKeyLength;
  std::memcpy(key16, digest, static_cast<size_t>(length));
  if (keyLength) *keyLength = length;
  return true;
}

bool StandardSecurity::UsesRc4Only(int V, std::string_view standardFilterMethod) {
  if (V >= 0 && V <= 2) return true;
  // V 3 is an unpublished cipher and V 5 is AES only; V 4 says per filter.
  if (V == 4) return standardFilterMethod == "/V2";
  return false;
}

bool StandardSecurity::Authenticated(const unsigned char key[kMaxKeyLength]) {
  std::memcpy(m_fileKey, key, static_cast<size_t>(keyLength()));
  m_encryptionActive = true;
  m_noKey = false;
  return true;
}

bool StandardSecurity::Failed() {
  m_noKey = true;
  m_encryptionActive = false;
  return false;
}
