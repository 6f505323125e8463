// Hand-made AES documents whose file keys are known: encryption
// dictionaries that qpdf made (AES-128) or the known answers of the AES-256
// tests, and the encryption of strings and streams as the crypt filters do
// it, so that a test writes any structure in its encrypted form.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pdf/security/aes_cipher.h"
#include "pdf/security/md5.h"
#include "support/pdf_builder.h"
#include "unit/security/hex_bytes.h"

namespace aes_document {

using hex_bytes::Bytes;
using hex_bytes::FromHex;
using hex_bytes::Hex;

// qpdf 11 --static-id, empty user password, owner password "owner".
inline const char kStaticId[] = "31415926535897932384626433832795";
inline const char kO128[] = "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5";
inline const char kU128[] = "e21cc3d13b0faa9934db7d20f11e333e0122456a91bae5134273a6db134c87c4";
inline const char kKey128[] = "abe32231c5baae9679dc306bb3a7427d";
// The same with --cleartext-metadata, which enters the key.
inline const char kU128Clear[] = "b7ae61ae5fe831ccd7979c155d4f926c0122456a91bae5134273a6db134c87c4";
inline const char kKey128Clear[] = "1108101ea597f1f35b9393c012b8e3fe";
// The revision 6 entries of aes256_security_test.cpp (empty user password).
inline const char kKey256[] = "065d0cf7490bb9ecd14a36328492e9cacb716ce6e78f7526e92b366c2267b5c3";
inline const char kU256[] =
    "c6687b07ebec578a4529888460021e69e21d1b01ef382bd90c405101bc40c56a757673616c747576756b73616c74"
    "756b";
inline const char kUE256[] = "46e5d5b255baa5005fca2e7f91bcfecd06dea54bf907eb1a2522b7c2d3d99907";
inline const char kO256[] =
    "c4536ad0e63f44c29f561974919118ab5669e5d1536f4baad53b645ccb54af6c6f7673616c746f766f6b73616c74"
    "6f6b";
inline const char kOE256[] = "d2967d7cd4ef4dd296200ee8395714948b3dbf444b7806676d8818b9d0647a1c";
inline const char kPerms256[] = "12c301475eff188bfe1d8a7f2b14be97";

inline constexpr int kEncryptNum = 99;

// A document whose strings and streams the test encrypts as the AES crypt
// filters do: catalog 1, pages 2, page 3, the rest as the test adds them.
class AesDocument {
 public:
  AesDocument(int bits, bool encryptMetadata = true, const std::string& filters = "")
      : m_bits(bits) {
    if (bits == 128) {
      m_fileKey = FromHex(encryptMetadata ? kKey128 : kKey128Clear);
      m_encrypt = std::string("<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /O <") + kO128 +
                  "> /U <" + (encryptMetadata ? kU128 : kU128Clear) + ">" +
                  (encryptMetadata ? "" : " /EncryptMetadata false") +
                  (filters.empty() ? " /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> "
                                     "/StmF /StdCF /StrF /StdCF"
                                   : filters) +
                  " >>";
    } else {
      m_fileKey = FromHex(kKey256);
      m_encrypt = std::string("<< /Filter /Standard /V 5 /R 6 /Length 256 /P -4 /O <") + kO256 +
                  "> /U <" + kU256 + "> /OE <" + kOE256 + "> /UE <" + kUE256 + "> /Perms <" +
                  kPerms256 + ">" + (encryptMetadata ? "" : " /EncryptMetadata false") +
                  (filters.empty() ? " /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> "
                                     "/StmF /StdCF /StrF /StdCF"
                                   : filters) +
                  " >>";
    }
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  }

  // IV, then the data padded and encrypted with the object's key.
  std::string Encrypt(int objNum, const std::string& plain) const {
    std::string key = m_fileKey;
    if (m_bits == 128) {
      std::string material = m_fileKey;
      material += static_cast<char>(objNum);
      material += static_cast<char>(objNum >> 8);
      material += static_cast<char>(objNum >> 16);
      material += std::string("\0\0sAlT", 6);
      unsigned char digest[Md5::kDigestLength];
      Md5::Digest(Bytes(material), static_cast<int>(material.size()), digest);
      key.assign(reinterpret_cast<char*>(digest), 16);
    }
    std::string iv = "iv of object " + std::to_string(100 + objNum);
    iv.resize(16);
    std::string padded = plain;
    size_t pad = 16 - plain.size() % 16;
    padded.append(pad, static_cast<char>(pad));
    AesCipher aes;
    EXPECT_TRUE(aes.EncryptCbc(Bytes(key), static_cast<int>(key.size()), Bytes(iv), Bytes(padded),
                               static_cast<int>(padded.size()),
                               reinterpret_cast<unsigned char*>(padded.data())));
    return iv + padded;
  }
  std::string String(int objNum, const std::string& plain) const {
    return "<" + Hex(Encrypt(objNum, plain)) + ">";
  }

  std::string Finish() {
    pdf.Object(kEncryptNum, m_encrypt);
    return pdf.Finish("/Root 1 0 R " + EncryptEntries());
  }
  // For a test that ends the file itself: the encryption dictionary, and
  // the trailer entries that name it (as object kEncryptNum) and the
  // identifier its key was made with.
  const std::string& encryptionDictionary() const { return m_encrypt; }
  static std::string EncryptEntries() {
    return "/Encrypt " + std::to_string(kEncryptNum) + " 0 R /ID [<" + kStaticId + "> <" +
           kStaticId + ">]";
  }

  test_support::PdfBuilder pdf;

 private:
  int m_bits;
  std::string m_fileKey;
  std::string m_encrypt;
};

}  // namespace aes_document
