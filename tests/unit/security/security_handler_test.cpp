// Decryption of what is read from hand-made AES documents: strings and
// streams, data left in the input or copied out of it, the crypt filters a
// stream names itself, metadata in the clear, and data that cannot be
// decrypted. The documents use encryption dictionaries that qpdf made (AES-128)
// or the known answers of the AES-256 tests, so that the file keys are known.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/input_security.h"
#include "base/diag.h"
#include "pdf/security/aes_cipher.h"
#include "pdf/security/md5.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "support/robust_fixture.h"
#include "unit/security/hex_bytes.h"

namespace {

using hex_bytes::Bytes;
using hex_bytes::FromHex;
using hex_bytes::Hex;

// qpdf 11 --static-id, empty user password, owner password "owner".
const char kStaticId[] = "31415926535897932384626433832795";
const char kO128[] = "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5";
const char kU128[] = "e21cc3d13b0faa9934db7d20f11e333e0122456a91bae5134273a6db134c87c4";
const char kKey128[] = "abe32231c5baae9679dc306bb3a7427d";
// The same with --cleartext-metadata, which enters the key.
const char kU128Clear[] = "b7ae61ae5fe831ccd7979c155d4f926c0122456a91bae5134273a6db134c87c4";
const char kKey128Clear[] = "1108101ea597f1f35b9393c012b8e3fe";
// The revision 6 entries of aes256_security_test.cpp (empty user password).
const char kKey256[] = "065d0cf7490bb9ecd14a36328492e9cacb716ce6e78f7526e92b366c2267b5c3";
const char kU256[] =
    "c6687b07ebec578a4529888460021e69e21d1b01ef382bd90c405101bc40c56a757673616c747576756b73616c74"
    "756b";
const char kUE256[] = "46e5d5b255baa5005fca2e7f91bcfecd06dea54bf907eb1a2522b7c2d3d99907";
const char kO256[] =
    "c4536ad0e63f44c29f561974919118ab5669e5d1536f4baad53b645ccb54af6c6f7673616c746f766f6b73616c74"
    "6f6b";
const char kOE256[] = "d2967d7cd4ef4dd296200ee8395714948b3dbf444b7806676d8818b9d0647a1c";
const char kPerms256[] = "12c301475eff188bfe1d8a7f2b14be97";

constexpr int kEncryptNum = 99;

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
    return pdf.Finish("/Root 1 0 R /Encrypt " + std::to_string(kEncryptNum) + " 0 R /ID [<" +
                      kStaticId + "> <" + kStaticId + ">]");
  }

  test_support::PdfBuilder pdf;

 private:
  int m_bits;
  std::string m_fileKey;
  std::string m_encrypt;
};

// The raw bytes of a string value.
std::string Text(const PdfValue* value) {
  if (!value || value->kind != ValueKind::String) return "<no string>";
  DynString bytes;
  DecodeString(value->text.data(), value->text.length(), bytes);
  return std::string(bytes.data(), bytes.length());
}

std::string Data(const PdfValue& value) {
  return std::string(value.StreamBytes(), value.StreamSize());
}

// The input opened and authenticated, objects read from it as the copy
// reads them (stream data left in the input) or as other readers do.
class Opened {
 public:
  explicit Opened(const std::string& bytes) : m_input(bytes) {
    EXPECT_TRUE(m_input.Open("in.pdf"));
    EXPECT_TRUE(m_input.Encrypted());
    m_authenticated = AuthenticateInput(m_input);
  }
  ~Opened() { m_input.Close(); }
  bool authenticated() const { return m_authenticated; }
  std::unique_ptr<PdfObject> Read(int objNum, bool borrow) {
    m_input.borrowStreams = borrow;
    std::unique_ptr<PdfObject> holder = m_input.ReadObject(objNum);
    m_input.borrowStreams = false;
    return holder;
  }

 private:
  robust::BytesInput m_input;
  bool m_authenticated = false;
};

}  // namespace

TEST(SecurityHandler, DecryptsStringsAndStreamsOfBothAesRevisions) {
  const std::string content = "BT /F1 12 Tf 72 720 Td (Decrypted page text) Tj ET\n";
  for (int bits : {128, 256}) {
    SCOPED_TRACE(bits);
    AesDocument doc(bits);
    doc.pdf.Object(4, "<< /Title " + doc.String(4, "A title") + " /Kids [[" +
                          doc.String(4, "nested") + " /Name 12] " + doc.String(4, "") +
                          "] /Empty () >>");
    doc.pdf.Stream(5, "", doc.Encrypt(5, content));
    doc.pdf.Stream(6, "/Type /XRef", "not encrypted, never decrypted");
    Opened input(doc.Finish());
    ASSERT_TRUE(input.authenticated());

    std::unique_ptr<PdfObject> info = input.Read(4, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(Text(info->value->Get("/Title")), "A title");
    PdfValue* kids = info->value->Get("/Kids");
    ASSERT_TRUE(kids && kids->IsArray());
    EXPECT_EQ(Text(kids->ElementAt(0)->ElementAt(0)), "nested");
    EXPECT_EQ(kids->ElementAt(0)->ElementAt(1)->text, "/Name");
    EXPECT_EQ(Text(kids->ElementAt(1)), "");
    EXPECT_EQ(Text(info->value->Get("/Empty")), "");

    // Data left in the input is decrypted into a buffer of the value's own;
    // data copied out of it is decrypted where it lies. /Length follows.
    for (bool borrow : {true, false}) {
      SCOPED_TRACE(borrow ? "borrowed" : "own data");
      std::unique_ptr<PdfObject> stream = input.Read(5, borrow);
      ASSERT_TRUE(stream && stream->value->HasStream());
      EXPECT_EQ(Data(*stream->value), content);
      EXPECT_EQ(stream->value->Get(kLength)->AsInt(), static_cast<int>(content.size()));
    }
    std::unique_ptr<PdfObject> xref = input.Read(6, true);
    EXPECT_EQ(Data(*xref->value), "not encrypted, never decrypted");
  }
}

TEST(SecurityHandler, StreamsNamingTheirOwnCryptFilter) {
  const std::string plain = "q 1 0 0 1 0 0 cm Q\n";
  for (int bits : {128, 256}) {
    SCOPED_TRACE(bits);
    AesDocument doc(bits);
    // In the clear through the identity filter, among other filters.
    doc.pdf.Stream(4,
                   "/Filter [/Crypt /ASCIIHexDecode] "
                   "/DecodeParms [<< /Type /CryptFilterDecodeParms /Name /Identity >> null]",
                   Hex(plain) + ">");
    // No parameters: the identity filter too.
    doc.pdf.Stream(5, "/Filter /Crypt", plain);
    // The document's filter named by the stream.
    doc.pdf.Stream(6, "/Filter [/Crypt] /DecodeParms [<< /Name /StdCF >>]", doc.Encrypt(6, plain));
    // A filter the document does not have.
    doc.pdf.Stream(7, "/Filter /Crypt /DecodeParms << /Name /Missing >>", "as it was");
    Opened input(doc.Finish());
    ASSERT_TRUE(input.authenticated());

    std::unique_ptr<PdfObject> hex = input.Read(4, true);
    EXPECT_EQ(Data(*hex->value), Hex(plain) + ">");
    // The /Crypt filter is done with; the next one stays with its parameters.
    PdfValue* filter = hex->value->Get(kFilter);
    ASSERT_TRUE(filter && filter->IsArray());
    EXPECT_EQ(filter->ElementCount(), 1);
    EXPECT_EQ(filter->ElementAt(0)->text, "/ASCIIHexDecode");
    PdfValue* parms = hex->value->Get("/DecodeParms");
    ASSERT_TRUE(parms && parms->IsArray());
    EXPECT_EQ(parms->ElementCount(), 1);
    EXPECT_EQ(parms->ElementAt(0)->text, "null");

    std::unique_ptr<PdfObject> bare = input.Read(5, true);
    EXPECT_EQ(Data(*bare->value), plain);
    EXPECT_FALSE(bare->value->Get(kFilter));

    std::unique_ptr<PdfObject> named = input.Read(6, false);
    EXPECT_EQ(Data(*named->value), plain);
    EXPECT_FALSE(named->value->Get(kFilter));
    EXPECT_FALSE(named->value->Get("/DecodeParms"));

    DiagCapture diag;
    std::unique_ptr<PdfObject> missing = input.Read(7, true);
    EXPECT_EQ(Data(*missing->value), "as it was");
    EXPECT_TRUE(missing->value->Get(kFilter));
    EXPECT_TRUE(diag.Contains("object 7 names a crypt filter that cannot be decrypted"))
        << diag.text();
  }
}

TEST(SecurityHandler, MetadataInTheClearAndStringsInTheClear) {
  const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta/>";
  for (int bits : {128, 256}) {
    SCOPED_TRACE(bits);
    for (bool encryptMetadata : {true, false}) {
      SCOPED_TRACE(encryptMetadata ? "metadata encrypted" : "metadata in the clear");
      AesDocument doc(bits, encryptMetadata);
      doc.pdf.Stream(4, "/Type /Metadata /Subtype /XML",
                     encryptMetadata ? doc.Encrypt(4, xmp) : xmp);
      doc.pdf.Stream(5, "", doc.Encrypt(5, "other data"));
      Opened input(doc.Finish());
      ASSERT_TRUE(input.authenticated());
      EXPECT_EQ(Data(*input.Read(4, true)->value), xmp);
      EXPECT_EQ(Data(*input.Read(5, true)->value), "other data");
    }
  }
  // Strings through the identity filter, streams in AES.
  AesDocument doc(128, true, " /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /Identity");
  doc.pdf.Object(4, "<< /Title (In the clear) >>");
  doc.pdf.Stream(5, "", doc.Encrypt(5, "stream data"));
  Opened input(doc.Finish());
  ASSERT_TRUE(input.authenticated());
  EXPECT_EQ(Text(input.Read(4, false)->value->Get("/Title")), "In the clear");
  EXPECT_EQ(Data(*input.Read(5, false)->value), "stream data");
}

TEST(SecurityHandler, DataThatCannotBeDecryptedIsReportedAndLeftAsRead) {
  for (int bits : {128, 256}) {
    SCOPED_TRACE(bits);
    AesDocument doc(bits);
    std::string badPadding = doc.Encrypt(4, "sixteen bytes...");
    badPadding.resize(badPadding.size() - 16);  // the block of padding is lost
    std::string shortData = doc.Encrypt(5, "text").substr(0, 20);
    doc.pdf.Stream(4, "", badPadding);
    doc.pdf.Stream(5, "", shortData);
    doc.pdf.Object(6, "<< /Good " + doc.String(6, "fine") + " /Bad <" +
                          Hex(doc.Encrypt(6, "lost").substr(0, 24)) + "> >>");
    Opened input(doc.Finish());
    ASSERT_TRUE(input.authenticated());
    for (bool borrow : {true, false}) {
      SCOPED_TRACE(borrow ? "borrowed" : "own data");
      DiagCapture diag;
      std::unique_ptr<PdfObject> padding = input.Read(4, borrow);
      EXPECT_EQ(Data(*padding->value), badPadding);
      EXPECT_EQ(padding->value->Get(kLength)->AsInt(), static_cast<int>(badPadding.size()));
      std::unique_ptr<PdfObject> cut = input.Read(5, borrow);
      EXPECT_EQ(Data(*cut->value), shortData);
      EXPECT_TRUE(diag.Contains(
          "DecryptObject: the AES data of the stream of object 4 has a wrong length or padding; "
          "left as read\n"))
          << diag.text();
      EXPECT_TRUE(diag.Contains("the AES data of the stream of object 5"));
    }
    DiagCapture diag;
    std::unique_ptr<PdfObject> strings = input.Read(6, false);
    EXPECT_EQ(Text(strings->value->Get("/Good")), "fine");
    EXPECT_EQ(Text(strings->value->Get("/Bad")), doc.Encrypt(6, "lost").substr(0, 24));
    EXPECT_TRUE(diag.Contains(
        "DecryptObject: the AES data of a string of object 6 has a wrong length or padding; left "
        "as read\n"))
        << diag.text();
  }
}

TEST(SecurityHandler, InputsThatCannotBeDecryptedAreRefused) {
  struct Case {
    const char* what;
    int bits;
    std::string filters;
  };
  const std::vector<Case> cases = {
      {"AES-256 named in /V 4", 128,
       " /CF << /StdCF << /CFM /AESV3 >> >> /StmF /StdCF /StrF /StdCF"},
      {"AES-128 named in /V 5", 256,
       " /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /StdCF"},
      {"a string filter missing from /CF", 256,
       " /CF << /StdCF << /CFM /AESV3 >> >> /StmF /StdCF /StrF /Other"},
      {"an unknown method", 128, " /CF << /StdCF << /CFM /AESV9 >> >> /StmF /StdCF /StrF /StdCF"},
  };
  for (const Case& c : cases) {
    AesDocument doc(c.bits, true, c.filters);
    Opened input(doc.Finish());
    EXPECT_FALSE(input.authenticated()) << c.what;
  }
}
