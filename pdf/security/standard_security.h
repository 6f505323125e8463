// Password checks and key derivation of the PDF Standard security handler
// (revisions 2 to 4 with MD5-derived keys, 5 and 6 with SHA-2 and AES-256),
// over facts taken from an input's encryption dictionary and file
// identifier.
#pragma once

#include "base/dyn_string.h"
#include "pdf/security/aes_cipher.h"
#include "pdf/security/password_padding.h"

// What the checks take from the encryption dictionary, strings as raw bytes.
struct EncryptionFacts {
  int P = 0;
  int V = 0;        // 0 when absent
  int keyBits = 0;  // the key length the dictionary states, 0 when absent
  int R = 2;        // 2 when absent
  bool encryptMetadata = true;
  DynString O, U;
  DynString OE, UE, perms;  // revisions 5 and 6
  DynString fileId0;        // the first element of /ID
};

class StandardSecurity {
 public:
  static constexpr int kMaxKeyLength = 32;

  StandardSecurity() = default;
  ~StandardSecurity();
  StandardSecurity(const StandardSecurity&) = delete;
  StandardSecurity& operator=(const StandardSecurity&) = delete;

  void Load(const EncryptionFacts& facts);
  // The encryption dictionary could not be read: V, R and the key bits stay
  // as they were and every check fails until the next Load.
  void LoadFailed();

  // Stores text as owner password and returns the owner check of text.
  bool SetOwnerPassword(const char* text);
  // Stores text as user password (and as owner password while none is
  // stored) and returns the user check of text.
  bool SetUserPassword(const char* text);
  // Wipes the stored passwords.
  void ForgetPasswords();

  // Revisions 2 to 4. The user check of a padded password: on success the
  // document key becomes the file key and encryption is active; on failure
  // there is no key.
  bool CheckUserPassword(const unsigned char padded[kPaddedPasswordLength]);
  // The owner check: recovers the padded user password from /O with the
  // owner password and runs the user check with it.
  bool CheckOwnerPassword(const unsigned char padded[kPaddedPasswordLength]);
  // Revisions 5 and 6: the password's bytes (the first 127 count) are hashed
  // and compared with /U or /O; on a match the file key is unwrapped from
  // /UE or /OE and must decrypt /Perms to the stated permissions.
  bool CheckAes256UserPassword(const unsigned char* password, int length);
  bool CheckAes256OwnerPassword(const unsigned char* password, int length);

  // Document key of a padded password, keyLength() bytes (revisions 2 to
  // 4); false when the loaded facts allow no key.
  bool ComputeDocumentKey(const unsigned char padded[kPaddedPasswordLength],
                          unsigned char key[kMaxKeyLength]) const;

  // The key of one object: false (and *keyLength 0) while no password has
  // authenticated. aes asks for the key of the AES-128 crypt filter, whose
  // digest takes a salt; from revision 5 on every object uses the file key.
  bool ObjectKey(int objNum, int generation, unsigned char key[kMaxKeyLength], int* keyLength,
                 bool aes = false) const;

  int permissions() const { return m_facts.P; }
  int V() const { return m_facts.V; }
  int keyBits() const { return m_keyBits; }
  int R() const { return m_facts.R; }
  // n, the document key length in bytes: the one the last successful check
  // used, else the one /V implies; 0 when unusable.
  int keyLength() const { return m_keyLength; }
  const DynString& fileO() const { return m_facts.O; }
  const DynString& fileU() const { return m_facts.U; }
  const DynString& userPassword() const { return m_userPassword; }
  const DynString& ownerPassword() const { return m_ownerPassword; }
  const unsigned char* fileKey() const { return m_fileKey; }
  bool encryptionActive() const { return m_encryptionActive; }
  bool noKey() const { return m_noKey; }

 private:
  bool ComputeDocumentKey(const unsigned char padded[kPaddedPasswordLength], int n,
                          unsigned char key[kMaxKeyLength]) const;
  bool CheckUserWith(const unsigned char padded[kPaddedPasswordLength], int n);
  bool CheckOwnerWith(const unsigned char padded[kPaddedPasswordLength], int n);
  bool UnwrapFileKey(const unsigned char* password, int length, const DynString& entry,
                     const DynString& wrapped, bool owner);
  bool PermsMatch(const unsigned char key[kMaxKeyLength]);
  bool Aes256() const { return m_facts.R >= 5; }
  bool Authenticated(const unsigned char key[kMaxKeyLength], int n);
  bool Failed();

  EncryptionFacts m_facts;
  int m_keyBits = 40;
  // The key lengths to try, the one /V implies first; 0 when none.
  int m_candidates[2] = {};
  int m_keyLength = 0;
  DynString m_userPassword;
  DynString m_ownerPassword;
  unsigned char m_fileKey[kMaxKeyLength] = {};
  AesCipher m_aes;
  bool m_loaded = false;
  bool m_encryptionActive = false;
  bool m_noKey = true;
};
