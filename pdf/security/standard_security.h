// Password checks and key derivation of the PDF Standard security handler
// (revisions 2 to 4 with RC4), over facts taken from an input's encryption
// dictionary and file identifier.
#pragma once

#include <string_view>

#include "base/dyn_string.h"
#include "pdf/security/password_padding.h"

class StandardSecurity {
 public:
  static constexpr int kMaxKeyLength = 16;

  // Takes the encryption dictionary's /P, /V (0 when absent), /Length (0
  // when absent; it counts only when V > 1, 40 bits otherwise), /R (2 when
  // absent), the raw bytes of /O and /U, and the first element of /ID.
  void Load(int P, int V, int keyBits, int R, const DynString& O, const DynString& U,
            const DynString& fileId0);
  // The encryption dictionary could not be read: V, R and the key bits stay
  // as they were and every check fails until the next Load.
  void LoadFailed();

  // Stores text as owner password, runs the user check with the stored user
  // password, then returns the owner check of text.
  bool SetOwnerPassword(const char* text);
  // Stores text as user password (and as owner password while none is
  // stored) and returns the user check of text.
  bool SetUserPassword(const char* text);

  // The user check of a padded password: on success the document key becomes
  // the file key and encryption is active; on failure there is no key.
  bool CheckUserPassword(const unsigned char padded[kPaddedPasswordLength]);
  // The owner check: recovers the padded user password from /O with the
  // owner password and runs the user check with it.
  bool CheckOwnerPassword(const unsigned char padded[kPaddedPasswordLength]);

  // Document key of a padded password, keyLength() bytes; false when the
  // loaded facts allow no key.
  bool ComputeDocumentKey(const unsigned char padded[kPaddedPasswordLength],
                          unsigned char key[kMaxKeyLength]) const;

  // The RC4 key of one object: false (and *keyLength 0) while no password
  // has authenticated.
  bool ObjectKey(int objNum, int generation, unsigned char key16[kMaxKeyLength],
                 int* keyLength) const;

  // True when strings and streams are in RC4, the only cipher decrypted
  // here. standardFilterMethod is the /CFM of the crypt filter that /StmF and
  // /StrF name (consulted for V 4 only), empty when there is none.
  static bool UsesRc4Only(int V, std::string_view standardFilterMethod);

  int permissions() const { return m_permissions; }
  int V() const { return m_V; }
  int keyBits() const { return m_keyBits; }
  int R() const { return m_R; }
  // n, the document key length in bytes (at most 16); 0 when unusable.
  int keyLength() const;
  const DynString& fileO() const { return m_fileO; }
  const DynString& fileU() const { return m_fileU; }
  const DynString& userPassword() const { return m_userPassword; }
  const DynString& ownerPassword() const { return m_ownerPassword; }
  const unsigned char* fileKey() const { return m_fileKey; }
  bool encryptionActive() const { return m_encryptionActive; }
  bool noKey() const { return m_noKey; }

 private:
  bool Authenticated(const unsigned char key[kMaxKeyLength]);
  bool Failed();

  int m_permissions = 0;
  int m_V = 0;
  int m_keyBits = 40;
  int m_R = 2;
  DynString m_fileO;
  DynString m_fileU;
  DynString m_fileId0;
  DynString m_userPassword;
  DynString m_ownerPassword;
  unsigned char m_fileKey[kMaxKeyLength] = {};
  bool m_loaded = false;
  bool m_encryptionActive = false;
  bool m_noKey = true;
};
