/*
 * Encrypts a new document's strings and streams with AES-256 in CBC mode under one random file
 * key, and writes the dictionary from which a password recovers that key. Setup comes first: it
 * draws the key, makes /P and /Perms, and starts a thread that hashes the passwords into the
 * remaining entries. Encrypt and EncryptInPlace need only the key, so they can run meanwhile,
 * putting an IV from NextIv before the output of EncryptPadded. WriteDictionary waits for the
 * thread through EntriesMade.
 */
#include "pdf/security/output_encryption.h"

#include <cstdint>
#include <cstring>

#include "pdf/security/crypto_library.h"
#include "pdf/security/secret_text.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/token_writer.h"

namespace {

constexpr int kBlock = AesCipher::kBlockLength;
constexpr unsigned char kZeroIv[kBlock] = {};
// Random owner passwords are this long: as long as the file key.
constexpr int kRandomPasswordLength = 32;

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

bool WriteHex(TokenWriter& out, const char* key, const unsigned char* bytes, int length) {
  DynString text;
  EncodeString(reinterpret_cast<const char*>(bytes), length, text, StringSyntax::Hex);
  return out.WriteToken(key) && out.WriteText(text) && out.NewLine();
}

}  // namespace

// Bits outside kAll are dropped from granted, so a caller cannot set a reserved one. Granting only
// kPrint (4) gives 0xFFFFF0C4, which is -3900 as the signed number /P holds.
int PermissionsValue(unsigned granted) {
  // Bits 7 and 8, and 13 to 32.
  constexpr uint32_t kReserved = 0xFFFFF0C0u;
  return static_cast<int>(kReserved | (granted & permission_bits::kAll));
}

OutputEncryption::~OutputEncryption() {
  // The thread uses this object's key, passwords and entries, so it must end before they go;
  // destroying a std::thread that is still joinable would also terminate the program.
  EntriesMade();
  WipeBytes(m_key, sizeof m_key);
}

bool OutputEncryption::MakeEntries(AesCipher& aes, std::string_view password,
                                   const unsigned char* userData,
                                   unsigned char entry[kAes256EntryLength],
                                   unsigned char wrapped[kKeyLength]) {
  // The check salt and the key salt follow the hash.
  unsigned char* salts = entry + kPasswordHashLength;
  // Both salts are drawn in one call before any hashing, because each hash takes one as input. The
  // entry ends up as the hash in bytes 0 to 31, the check salt in 32 to 39 and the key salt in 40
  // to 47.
  if (!crypto_library::RandomBytes(salts, 2 * kPasswordSaltLength)) return false;
  const int length = static_cast<int>(password.size());
  const int userLength = userData ? kAes256EntryLength : 0;
  if (!HashPassword(6, Bytes(password), length, salts, userData, userLength, entry)) return false;
  unsigned char hash[kPasswordHashLength];
  // The hash over the key salt is not stored: it is the AES key that wraps the file key. The file
  // key is exactly two blocks, so no padding is needed.
  const bool ok = HashPassword(6, Bytes(password), length, salts + kPasswordSaltLength, userData,
                               userLength, hash) &&
                  aes.EncryptCbc(hash, kPasswordHashLength, kZeroIv, m_key, kKeyLength, wrapped);
  WipeBytes(hash, sizeof hash);
  return ok;
}

bool OutputEncryption::MakeAllEntries() {
  auto cut = [](std::string_view password) {
    return password.substr(0, static_cast<size_t>(kMaxAes256PasswordLength));
  };
  // A cipher of its own, since m_aes may be encrypting document data on another thread at the same
  // time.
  AesCipher aes;
  // The user entry has to be finished first: all 48 bytes of m_U go into the owner hashes.
  const bool ok = MakeEntries(aes, cut(m_userPassword.view()), nullptr, m_U, m_UE) &&
                  MakeEntries(aes, cut(m_ownerPassword.view()), m_U, m_O, m_OE);
  m_userPassword.Clear();
  m_ownerPassword.Clear();
  return ok;
}

bool OutputEncryption::EntriesMade() {
  // After the first join the thread is no longer joinable, so later calls just return the stored
  // result. The join also makes the thread's plain write to m_entriesMade visible here.
  if (m_entries.joinable()) m_entries.join();
  return m_entriesMade;
}

bool OutputEncryption::Setup(std::string_view userPassword, std::string_view ownerPassword,
                             unsigned granted) {
  // A thread left from an earlier Setup must finish before the key and passwords it reads are
  // replaced.
  EntriesMade();
  m_ready = false;
  m_entriesMade = false;
  m_P = PermissionsValue(granted);
  if (!crypto_library::RandomBytes(m_key, kKeyLength)) return false;
  m_userPassword.Assign(userPassword);
  if (ownerPassword.empty()) {
    unsigned char random[kRandomPasswordLength];
    if (!crypto_library::RandomBytes(random, sizeof random)) return false;
    m_ownerPassword.Assign(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
    WipeBytes(random, sizeof random);
  } else {
    m_ownerPassword.Assign(ownerPassword);
  }
  // /Perms: /P as four bytes low first, four bytes 0xFF, whether metadata
  // is encrypted, "adb" and four random bytes, in one block encrypted with
  // the file key (CBC with a zero IV over one block is ECB).
  unsigned char perms[kBlock];
  const uint32_t p = static_cast<uint32_t>(m_P);
  // For 0xFFFFF0C4 the bytes are C4 F0 FF FF.
  for (int i = 0; i < 4; ++i) perms[i] = static_cast<unsigned char>(p >> (8 * i));
  std::memset(perms + 4, 0xFF, 4);
  // WriteDictionary writes no /EncryptMetadata, whose default is true, and this letter has to
  // agree with that.
  perms[8] = 'T';
  perms[9] = 'a';
  perms[10] = 'd';
  perms[11] = 'b';
  if (!crypto_library::RandomBytes(perms + 12, 4) ||
      !m_aes.EncryptCbc(m_key, kKeyLength, kZeroIv, perms, kBlock, m_perms))
    return false;
  // The library's algorithms are looked up once, here: the thread must not
  // look one up while the copy does (an encrypted input may need the same).
  if (!crypto_library::Aes128Cbc() || !crypto_library::Aes256Cbc() || !crypto_library::Sha256() ||
      !crypto_library::Sha384() || !crypto_library::Sha512())
    return false;
  // Started last, when the key and passwords are final. Until EntriesMade has joined it, no other
  // code may change them or read the entries.
  m_entries = std::thread([this] { m_entriesMade = MakeAllEntries(); });
  m_ready = true;
  return true;
}

std::unique_ptr<OutputCipher> OutputEncryption::Fork() const {
  // The fork has its own cipher state and an empty IV batch, so it shares nothing that changes
  // with this object. Its m_entriesMade stays false, so WriteDictionary fails on it.
  if (!m_ready) return nullptr;
  // Only what Encrypt needs: the key; the dictionary stays this one's.
  auto fork = std::make_unique<OutputEncryption>();
  std::memcpy(fork->m_key, m_key, sizeof m_key);
  fork->m_P = m_P;
  fork->m_ready = true;
  return fork;
}

int OutputEncryption::EncryptedLength(int length) const {
  // The IV, then the data padded with 1 to 16 bytes to whole blocks.
  return kBlock + (length / kBlock + 1) * kBlock;
}

bool OutputEncryption::NextIv(unsigned char* iv) {
  // m_ivsUsed starts at kIvBatch, so the first call already fills the batch.
  if (m_ivsUsed == kIvBatch) {
    if (!crypto_library::RandomBytes(m_ivs, sizeof m_ivs)) return false;
    m_ivsUsed = 0;
  }
  std::memcpy(iv, m_ivs + m_ivsUsed * kBlock, kBlock);
  ++m_ivsUsed;
  return true;
}

bool OutputEncryption::EncryptPadded(const unsigned char* iv, const unsigned char* in, int length,
                                     unsigned char* body) {
  // With length 20, whole is 16 and pad is 12: last gets the 4 remaining bytes and twelve of value
  // 12. With length 32, pad is 16 and last is padding alone.
  const int whole = length / kBlock * kBlock;
  const int pad = kBlock - (length - whole);
  // Taken before the whole blocks are written: in place, body covers in.
  unsigned char last[kBlock];
  if (length > whole) std::memcpy(last, in + whole, static_cast<size_t>(length - whole));
  std::memset(last + (length - whole), pad, static_cast<size_t>(pad));
  // Two calls give one CBC chain because the second takes the last cipher block of the first as
  // its IV, or iv itself when there was no whole block.
  return m_aes.EncryptCbc(m_key, kKeyLength, iv, in, whole, body) &&
         m_aes.EncryptCbc(m_key, kKeyLength, whole > 0 ? body + whole - kBlock : iv, last, kBlock,
                          body + whole);
}

bool OutputEncryption::Encrypt(const char* data, int length, DynString& out) {
  out.Clear();
  if (!m_ready || length < 0 || (length > 0 && !data)) return false;
  char* bytes = out.ResizeForOverwrite(EncryptedLength(length));
  if (!bytes) return false;
  // The IV, then the data and its padding chained on from it.
  unsigned char* iv = reinterpret_cast<unsigned char*>(bytes);
  const bool ok = NextIv(iv) && EncryptPadded(iv, reinterpret_cast<const unsigned char*>(data),
                                              length, iv + kBlock);
  if (!ok) out.Clear();
  return ok;
}

// The caller has put the data 16 bytes into room, as InPlaceOffset tells, and room must hold
// EncryptedLength(length) bytes.
bool OutputEncryption::EncryptInPlace(char* room, int length) {
  if (!m_ready || length < 0 || !room) return false;
  unsigned char* iv = reinterpret_cast<unsigned char*>(room);
  unsigned char* body = iv + kBlock;
  return NextIv(iv) && EncryptPadded(iv, body, length, body);
}

bool OutputEncryption::WriteDictionary(TokenWriter& out) {
  if (!m_ready || !EntriesMade()) return false;
  out.WriteToken("<<");
  out.NewLine();
  out.WriteToken("/Filter");
  out.WriteToken("/Standard");
  out.NewLine();
  out.WriteToken("/V");
  out.WriteInt(5);
  out.WriteToken("/R");
  out.WriteInt(6);
  out.WriteToken("/Length");
  // In bits, while the /Length inside /StdCF gives the same key length in bytes.
  out.WriteInt(256);
  out.NewLine();
  out.WriteToken("/CF");
  out.WriteToken("<<");
  out.WriteToken("/StdCF");
  out.WriteToken("<<");
  out.WriteToken("/AuthEvent");
  out.WriteToken("/DocOpen");
  out.WriteToken("/CFM");
  out.WriteToken("/AESV3");
  out.WriteToken("/Length");
  out.WriteInt(32);
  out.WriteToken(">>");
  out.WriteToken(">>");
  out.NewLine();
  out.WriteToken("/StmF");
  out.WriteToken("/StdCF");
  out.WriteToken("/StrF");
  out.WriteToken("/StdCF");
  out.NewLine();
  out.WriteToken("/P");
  out.WriteInt(m_P);
  out.NewLine();
  WriteHex(out, "/U", m_U, kAes256EntryLength);
  WriteHex(out, "/UE", m_UE, kKeyLength);
  WriteHex(out, "/O", m_O, kAes256EntryLength);
  WriteHex(out, "/OE", m_OE, kKeyLength);
  WriteHex(out, "/Perms", m_perms, kBlock);
  return out.WriteToken(">>");
}
