// The encryption of a new document with AES-256 (revision 6 of the
// Standard security handler): the file key, the password entries and
// /Perms of its encryption dictionary, and the encryption of every string
// and stream written with it.
#pragma once

#include <string_view>
#include <thread>

#include "pdf/security/aes_cipher.h"
#include "pdf/security/password_hash.h"
#include "pdf/security/secret_text.h"
#include "pdf/syntax/output_cipher.h"

// Permission bits of /P, numbered from 1 as the format numbers them.
namespace permission_bits {
inline constexpr unsigned kPrint = 1u << 2;
inline constexpr unsigned kModify = 1u << 3;
inline constexpr unsigned kCopy = 1u << 4;
inline constexpr unsigned kAnnotate = 1u << 5;
inline constexpr unsigned kForm = 1u << 8;
inline constexpr unsigned kAccessibility = 1u << 9;
inline constexpr unsigned kAssemble = 1u << 10;
inline constexpr unsigned kPrintHigh = 1u << 11;
inline constexpr unsigned kAll =
    kPrint | kModify | kCopy | kAnnotate | kForm | kAccessibility | kAssemble | kPrintHigh;
}  // namespace permission_bits

// /P for the granted bits: bits 1 and 2 clear, 7, 8 and 13 to 32 set, as
// the format wants them.
int PermissionsValue(unsigned granted);

class OutputEncryption : public OutputCipher {
 public:
  static constexpr int kKeyLength = 32;

  OutputEncryption() = default;
  ~OutputEncryption() override;
  OutputEncryption(const OutputEncryption&) = delete;
  OutputEncryption& operator=(const OutputEncryption&) = delete;

  // Makes the file key and the dictionary's entries. The passwords are
  // prepared already (SASLprep'd UTF-8, at most 127 bytes count); an empty
  // owner password takes random bytes that nobody knows, so that the
  // permissions hold. False when the library fails. The password entries,
  // which take their hashes a few milliseconds, are made on a thread of
  // their own while the document is copied: only the dictionary, written
  // last, needs them (and WriteDictionary fails when they failed).
  bool Setup(std::string_view userPassword, std::string_view ownerPassword, unsigned granted);

  bool Encrypt(const char* data, int length, DynString& out) override;
  int EncryptedLength(int length) const override;
  int InPlaceOffset() const override { return AesCipher::kBlockLength; }
  bool EncryptInPlace(char* room, int length) override;
  bool WriteDictionary(TokenWriter& out) override;
  std::unique_ptr<OutputCipher> Fork() const override;

  int permissions() const { return m_P; }
  const unsigned char* fileKey() const { return m_key; }

 private:
  // entry (/U or /O) and wrapped (/UE or /OE) of one password; userData is
  // the finished /U for the owner password, null for the user password.
  bool MakeEntries(AesCipher& aes, std::string_view password, const unsigned char* userData,
                   unsigned char entry[kAes256EntryLength], unsigned char wrapped[kKeyLength]);
  // /U, /UE, /O and /OE from the passwords held, which are wiped then.
  bool MakeAllEntries();
  // Waits for the entries; whether they were made.
  bool EntriesMade();

  // The IV of the next stream or string, from a batch of random bytes: one
  // call of the random source for many IVs.
  bool NextIv(unsigned char* iv);
  // The data's whole blocks from in, then its last bytes padded, into
  // body, chained on from iv.
  bool EncryptPadded(const unsigned char* iv, const unsigned char* in, int length,
                     unsigned char* body);

  static constexpr int kIvBatch = 64;

  AesCipher m_aes;
  unsigned char m_ivs[kIvBatch * AesCipher::kBlockLength] = {};
  int m_ivsUsed = kIvBatch;
  unsigned char m_key[kKeyLength] = {};
  unsigned char m_U[kAes256EntryLength] = {};
  unsigned char m_O[kAes256EntryLength] = {};
  unsigned char m_UE[kKeyLength] = {};
  unsigned char m_OE[kKeyLength] = {};
  unsigned char m_perms[AesCipher::kBlockLength] = {};
  int m_P = 0;
  bool m_ready = false;
  // The passwords until the entries are made, and the thread making them.
  SecretText m_userPassword;
  SecretText m_ownerPassword;
  std::thread m_entries;
  bool m_entriesMade = false;
};
