// The compact writer of an encrypted output: strings of objects inside an
// object stream go plain, the object stream and every stream in the file
// go through the cipher, the encryption dictionary stands in the file with
// its strings clear, and the cross-reference stream stays readable.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "pdf/read/pdf_object.h"
#include "pdf/syntax/output_cipher.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/token_writer.h"
#include "pdf/write/pdf_output.h"
#include "unit/write/writer_fixture.h"

namespace {

// Wraps the data in marks a test can see and take off again.
class MarkingCipher : public OutputCipher {
 public:
  bool Encrypt(const char* data, int length, DynString& out) override {
    out = DynString("ENC[");
    out.Append(data, length);
    out.AppendChar(']');
    return true;
  }
  int EncryptedLength(int length) const override { return length + 5; }
  bool WriteDictionary(TokenWriter& out) override {
    return out.WriteToken("<<") && out.WriteToken("/Filter") && out.WriteToken("/Standard") &&
           out.WriteToken("/O") && out.WriteStringToken("(dictionary string)") &&
           out.WriteToken(">>");
  }
  std::unique_ptr<OutputCipher> Fork() const override { return nullptr; }
};

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string Inflate(const std::string& packed) {
  std::string out(1 << 16, '\0');
  uLongf length = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                 reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK)
    return "";
  out.resize(length);
  return out;
}

// The data of the stream whose dictionary holds mark.
std::string StreamData(const std::string& file, const std::string& mark) {
  const size_t at = file.find(mark);
  if (at == std::string::npos) return "";
  const size_t start = file.find("stream\n", at) + 7;
  const size_t end = file.find("\nendstream", start);
  return file.substr(start, end - start);
}

std::unique_ptr<PdfValue> StringValue(const char* text) {
  auto value = PdfValue::MakeInteger(0);
  value->SetText(text);
  return value;
}

}  // namespace

using CompactEncryptionTest = WriterTest;

TEST_F(CompactEncryptionTest, StringsPlainOnlyInsideTheEncryptedObjectStream) {
  MarkingCipher cipher;
  PdfOutput out;
  out.SetCompact(true);
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  out.SetEncryption(&cipher);
  AddPages(out, 1);
  ASSERT_TRUE(out.BeginObject(out.NewObjectNumber(), 0));
  EXPECT_TRUE(out.InObjectStream());
  out.WriteToken("<<");
  out.WriteToken("/T");
  out.WriteStringToken("(inside)");
  out.WriteToken(">>");
  ASSERT_TRUE(out.EndObj());
  EXPECT_FALSE(out.InObjectStream());
  // A stream goes to the file: the string of its dictionary and its data
  // through the cipher.
  auto stream = PdfValue::MakeDictionary();
  stream->ZRStreamValueAllocate("0 0 m", 5, nullptr);
  stream->SetEntry("/Caption", StringValue("(outside)"));
  PdfObject holder(kKindOther, std::move(stream), &out);
  ASSERT_TRUE(out.WriteObject(holder, 0));
  ASSERT_TRUE(out.Close());

  const std::string file = ReadAll(PathOf("a.pdf"));
  EXPECT_EQ(file.find("(inside)"), std::string::npos);
  EXPECT_EQ(file.find("(outside)"), std::string::npos);
  EXPECT_NE(file.find("<" + Hex("ENC[outside]") + ">"), std::string::npos) << file;
  EXPECT_NE(file.find("/Length 10>>\nstream\nENC[0 0 m]\nendstream"), std::string::npos) << file;

  const std::string objects = StreamData(file, "/Type/ObjStm");
  ASSERT_GE(objects.size(), 5u);
  ASSERT_EQ(objects.substr(0, 4), "ENC[");
  ASSERT_EQ(objects.back(), ']');
  EXPECT_NE(Inflate(objects.substr(4, objects.size() - 5)).find("/T(inside)"), std::string::npos);

  // The encryption dictionary is an object of the file, named by the
  // cross-reference stream, which the cipher never touched.
  const size_t xref = file.find("/Type/XRef");
  ASSERT_NE(xref, std::string::npos);
  const std::string head = file.substr(xref, file.find("\nstream", xref) - xref);
  const int encrypt = ParsedOutput::IntAfter(head, "/Encrypt");
  ASSERT_GT(encrypt, 0) << head;
  EXPECT_NE(head.find("/ID[<"), std::string::npos) << head;
  ParsedOutput parsed(file);
  ASSERT_TRUE(parsed.objects.count(encrypt)) << file;
  EXPECT_NE(parsed.objects.at(encrypt).body.find("/O (dictionary string)"), std::string::npos);
  EXPECT_FALSE(Inflate(StreamData(file, "/Type/XRef")).empty());
}

TEST_F(CompactEncryptionTest, AStreamBegunInAnObjectStreamWithAStringFailsRatherThanLeaks) {
  // The string was gathered plain for an object stream; once the object
  // turns out to be a stream it would stand plain in the file.
  MarkingCipher cipher;
  PdfOutput out;
  out.SetCompact(true);
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  out.SetEncryption(&cipher);
  ASSERT_TRUE(out.BeginObject(out.NewObjectNumber(), 0));
  out.WriteToken("<<");
  out.WriteToken("/Caption");
  out.WriteStringToken("(secret)");
  out.WriteToken(">>");
  EXPECT_FALSE(out.WriteStreamKeyword());
  EXPECT_EQ(out.stringCipher(), &cipher);
  out.Close();
  EXPECT_EQ(ReadAll(PathOf("a.pdf")).find("(secret)"), std::string::npos);
}
