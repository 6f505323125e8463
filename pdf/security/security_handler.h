// The Standard security handler attached to an encrypted input: reads its
// encryption dictionary, authenticates a password and decrypts the strings
// and streams of every object read afterwards.
#pragma once

#include "pdf/read/object_decryptor.h"
#include "pdf/security/aes_cipher.h"
#include "pdf/security/crypt_filters.h"
#include "pdf/security/standard_security.h"

class PdfFile;
class PdfValue;

class SecurityHandler : public ObjectDecryptor {
 public:
  explicit SecurityHandler(PdfFile* file) : m_file(file) {}

  // Reads the encryption dictionary raw (its own strings are never
  // encrypted). False when it cannot be read; the checks then fail.
  bool ReadEncryptDict();
  bool SetOwnerPassword(const char* text) { return m_security.SetOwnerPassword(text); }
  bool SetUserPassword(const char* text) { return m_security.SetUserPassword(text); }
  int permissions() const { return m_security.permissions(); }
  // The revision the dictionary states, which says how a password is
  // prepared.
  int revision() const { return m_security.R(); }
  // Wipes the passwords kept from the checks; the key stays.
  void ForgetPasswords() { m_security.ForgetPasswords(); }
  // False for crypt filters this program cannot decrypt: such an input is
  // refused rather than copied as garbage.
  bool Decryptable() const { return m_decryptable; }

  void DecryptObject(PdfObject& holder) override;

 private:
  // The key of the holder for one method, computed once per object.
  class ObjectKeys;

  // The method of a stream's data; *ownFilter tells whether the stream
  // names it with a /Crypt filter of its own.
  CryptMethod StreamMethod(PdfValue& value, bool* ownFilter) const;
  void DecryptStream(PdfValue& value, ObjectKeys& keys);
  // False, with a diagnostic and the data as read, when its length or
  // padding is wrong.
  bool DecryptAesStream(PdfValue& value, const unsigned char* key, int keyLength, int objNum);
  void DecryptStrings(PdfValue* value, CryptMethod method, ObjectKeys& keys, int depth);
  bool DecryptString(PdfValue& value, CryptMethod method, ObjectKeys& keys);

  PdfFile* m_file;
  StandardSecurity m_security;
  CryptFilters m_filters;
  AesCipher m_aes;
  bool m_decryptable = false;
  bool m_metadataInClear = false;
};
