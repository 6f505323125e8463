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
#include "unit/security/aes_document.h"
#include "unit/security/hex_bytes.h"

namespace {

using aes_document::AesDocument;
using aes_document::kEncryptNum;
using hex_bytes::Bytes;
using hex_bytes::FromHex;
using hex_bytes::Hex;

// The raw bytes of a string value.
std::string Text(const PdfValue* value) {
  // The marker turns a missing or wrong value into a readable mismatch instead of a null access.
  if (!value || value->kind != ValueKind::String) return "<no string>";
  DynString bytes;
  DecodeString(value->text.data(), value->text.length(), bytes);
  return std::string(bytes.data(), bytes.length());
}

// Copies the bytes as the value holds them, without undoing any stream filter, so hexadecimal data
// is compared as hexadecimal.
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
    m_input.reader.borrowStreams = borrow;
    std::unique_ptr<PdfObject> holder = m_input.ReadObject(objNum);
    m_input.reader.borrowStreams = false;
    return holder;
  }

 private:
  robust::BytesInput m_input;
  bool m_authenticated = false;
};

}  // namespace

// Checks that decryption reaches strings at any depth and both ways of holding stream data, while
// names and cross-reference streams stay untouched.
TEST(SecurityHandler, DecryptsStringsAndStreamsOfBothAesRevisions) {
  const std::string content = "BT /F1 12 Tf 72 720 Td (Decrypted page text) Tj ET\n";
  for (int bits : {128, 256}) {
    SCOPED_TRACE(bits);
    AesDocument doc(bits);
    // The encrypted empty string is not empty in the file: it has 16 bytes of IV and 16 of
    // padding. /Empty has no data at all, not even an IV. Both have to read as empty text.
    doc.pdf.Object(4, "<< /Title " + doc.String(4, "A title") + " /Kids [[" +
                          doc.String(4, "nested") + " /Name 12] " + doc.String(4, "") +
                          "] /Empty () >>");
    doc.pdf.Stream(5, "", doc.Encrypt(5, content));
    // Cross-reference streams are never encrypted, so this one is stored as plain text and has to
    // come back unchanged.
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
      // The file holds 80 bytes here: 16 of IV, then the 51 bytes of content padded to 64. After
      // decryption both the data and /Length have to say 51.
      EXPECT_EQ(Data(*stream->value), content);
      EXPECT_EQ(stream->value->Get(kLength)->AsInt(), static_cast<int>(content.size()));
    }
    std::unique_ptr<PdfObject> xref = input.Read(6, true);
    EXPECT_EQ(Data(*xref->value), "not encrypted, never decrypted");
  }
}

// A stream that lists /Crypt chooses its own filter over the document's /StmF. Once handled,
// /Crypt and its parameters have to leave the dictionary, or a later decoder would meet them
// again.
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
    // /Filter and /DecodeParms are matched by position, so the first entry has to go from both.
    // Two entries each become one, and the null still belongs to /ASCIIHexDecode.
    EXPECT_EQ(filter->ElementCount(), 1);
    EXPECT_EQ(filter->ElementAt(0)->text, "/ASCIIHexDecode");
    PdfValue* parms = hex->value->Get("/DecodeParms");
    ASSERT_TRUE(parms && parms->IsArray());
    EXPECT_EQ(parms->ElementCount(), 1);
    EXPECT_EQ(parms->ElementAt(0)->text, "null");

    std::unique_ptr<PdfObject> bare = input.Read(5, true);
    EXPECT_EQ(Data(*bare->value), plain);
    // With /Crypt as the only filter nothing remains, and the key itself is removed instead of
    // being left with an empty array.
    EXPECT_FALSE(bare->value->Get(kFilter));

    std::unique_ptr<PdfObject> named = input.Read(6, false);
    EXPECT_EQ(Data(*named->value), plain);
    EXPECT_FALSE(named->value->Get(kFilter));
    EXPECT_FALSE(named->value->Get("/DecodeParms"));

    // Created only now, so that the captured text comes from reading object 7.
    DiagCapture diag;
    std::unique_ptr<PdfObject> missing = input.Read(7, true);
    EXPECT_EQ(Data(*missing->value), "as it was");
    // The data was not decrypted, so the dictionary still has to say which filter it needs.
    EXPECT_TRUE(missing->value->Get(kFilter));
    EXPECT_TRUE(diag.Contains("object 7 names a crypt filter that cannot be decrypted"))
        << diag.text();
  }
}

// Covers the two ways a document leaves part of itself unencrypted: /EncryptMetadata false, and an
// identity filter for strings.
TEST(SecurityHandler, MetadataInTheClearAndStringsInTheClear) {
  const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta/>";
  for (int bits : {128, 256}) {
    SCOPED_TRACE(bits);
    for (bool encryptMetadata : {true, false}) {
      SCOPED_TRACE(encryptMetadata ? "metadata encrypted" : "metadata in the clear");
      AesDocument doc(bits, encryptMetadata);
      // The stored form follows the flag, so decrypting metadata in the clear, or skipping
      // encrypted metadata, would both show as a mismatch.
      doc.pdf.Stream(4, "/Type /Metadata /Subtype /XML",
                     encryptMetadata ? doc.Encrypt(4, xmp) : xmp);
      // An ordinary stream beside the metadata shows that the exemption does not spread to other
      // data.
      doc.pdf.Stream(5, "", doc.Encrypt(5, "other data"));
      Opened input(doc.Finish());
      ASSERT_TRUE(input.authenticated());
      // The object is a temporary that lives until the end of the statement, which is long enough
      // for Data to copy its bytes.
      EXPECT_EQ(Data(*input.Read(4, true)->value), xmp);
      EXPECT_EQ(Data(*input.Read(5, true)->value), "other data");
    }
  }
  // Strings through the identity filter, streams in AES.
  AesDocument doc(128, true, " /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /Identity");
  // The crypt filters do not enter the file key, so kKey128 still fits this dictionary.
  doc.pdf.Object(4, "<< /Title (In the clear) >>");
  doc.pdf.Stream(5, "", doc.Encrypt(5, "stream data"));
  Opened input(doc.Finish());
  ASSERT_TRUE(input.authenticated());
  EXPECT_EQ(Text(input.Read(4, false)->value->Get("/Title")), "In the clear");
  EXPECT_EQ(Data(*input.Read(5, false)->value), "stream data");
}

// Damaged data has to come back byte for byte with its /Length unchanged, together with a message
// naming the object, and must not stop the rest from being read.
TEST(SecurityHandler, DataThatCannotBeDecryptedIsReportedAndLeftAsRead) {
  for (int bits : {128, 256}) {
    SCOPED_TRACE(bits);
    AesDocument doc(bits);
    std::string badPadding = doc.Encrypt(4, "sixteen bytes...");
    // The text fills one block, so Encrypt returns 48 bytes and 32 remain. Their length is valid,
    // but the last decrypted byte is a full stop, 46, which cannot be a padding count of 1 to 16.
    badPadding.resize(badPadding.size() - 16);  // the block of padding is lost
    // Sixteen bytes of IV and 4 of data, which is not a whole block. The /Bad string below is cut
    // the same way, to 16 and 8.
    std::string shortData = doc.Encrypt(5, "text").substr(0, 20);
    doc.pdf.Stream(4, "", badPadding);
    doc.pdf.Stream(5, "", shortData);
    doc.pdf.Object(6, "<< /Good " + doc.String(6, "fine") + " /Bad <" +
                          Hex(doc.Encrypt(6, "lost").substr(0, 24)) + "> >>");
    Opened input(doc.Finish());
    ASSERT_TRUE(input.authenticated());
    // Data the value owns is decrypted where it lies, so a failure there must not leave it half
    // changed. Borrowed data takes the other path and has to give the same result.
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
    // A fresh capture, so that the messages about the streams cannot satisfy the check for the
    // string.
    DiagCapture diag;
    std::unique_ptr<PdfObject> strings = input.Read(6, false);
    // The bad string does not keep its neighbour in the same dictionary from being decrypted.
    EXPECT_EQ(Text(strings->value->Get("/Good")), "fine");
    // Encrypting again gives the bytes that were written, because the IV is fixed for each object.
    EXPECT_EQ(Text(strings->value->Get("/Bad")), doc.Encrypt(6, "lost").substr(0, 24));
    EXPECT_TRUE(diag.Contains(
        "DecryptObject: the AES data of a string of object 6 has a wrong length or padding; left "
        "as read\n"))
        << diag.text();
  }
}

// The passwords and keys of these documents are right, so the crypt filters alone have to cause
// the refusal. The file still has to open and count as encrypted, which the constructor of Opened
// checks.
TEST(SecurityHandler, InputsThatCannotBeDecryptedAreRefused) {
  struct Case {
    const char* what;
    // Also selects the version: 128 writes /V 4 and 256 writes /V 5.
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
    // Cases without a trace are told apart by this text when one fails.
    EXPECT_FALSE(input.authenticated()) << c.what;
  }
}
