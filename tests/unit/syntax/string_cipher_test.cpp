// The token writer's string cipher: while one is installed every string
// goes through it, however it is written, and nothing else does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdf/syntax/output_cipher.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/token_writer.h"
#include "support/text_token_writer.h"

namespace {

// Puts "#" in front of the bytes: what it touched shows in the output.
class MarkingCipher : public OutputCipher {
 public:
  bool Encrypt(const char* data, int length, DynString& out) override {
    out = DynString("#");
    out.Append(DynString(data, length));
    return !fail;
  }
  int EncryptedLength(int length) const override { return length + 1; }
  bool WriteDictionary(TokenWriter&) override { return true; }
  std::unique_ptr<OutputCipher> Fork() const override { return nullptr; }
  bool fail = false;
};

std::unique_ptr<PdfValue> String(const char* text) {
  auto value = PdfValue::MakeInteger(0);
  value->SetText(text);
  return value;
}

std::unique_ptr<PdfValue> Dictionary() {
  auto dict = PdfValue::MakeDictionary();
  dict->SetEntry("/T", String("(a\\(b)"));
  dict->SetEntry("/H", String("<4142>"));
  dict->SetEntry("/N", PdfValue::MakeName("/Name"));
  dict->SetEntry("/I", PdfValue::MakeInteger(7));
  return dict;
}

TEST(StringCipher, EveryStringAndNothingElseIsEncrypted) {
  MarkingCipher cipher;
  TextTokenWriter out;
  auto dict = Dictionary();
  // Each piece on a fresh line, laid out inline.
  auto written = [&](auto write) {
    out.text.clear();
    out.column = 1;
    write();
    return out.text;
  };
  auto value = [&] { out.WriteValue(dict.get(), 0); };
  const std::string plain = written(value);
  EXPECT_EQ(plain, " << /T (a\\(b) /H <4142> /N /Name /I 7 >>");

  EXPECT_EQ(out.SetStringCipher(&cipher), nullptr);
  // "#" is 23; the strings as bytes follow it.
  EXPECT_EQ(written(value), " << /T <23612862> /H <234142> /N /Name /I 7 >>");
  EXPECT_EQ(written([&] { out.WriteStringBytes(DynString("xy")); }), " <237879>");
  EXPECT_EQ(written([&] { out.WriteStringToken("(/Helv 0 Tf)"); }), " <232f48656c762030205466>");

  // Off again, as for an object written into an object stream.
  EXPECT_EQ(out.SetStringCipher(nullptr), &cipher);
  EXPECT_EQ(written(value), plain);
  EXPECT_EQ(written([&] { out.WriteStringToken("(/Helv 0 Tf)"); }), " (/Helv 0 Tf)");
}

TEST(StringCipher, AFailingCipherNeverLeavesThePlainBytes) {
  MarkingCipher cipher;
  cipher.fail = true;
  TextTokenWriter out;
  out.SetStringCipher(&cipher);
  EXPECT_FALSE(out.WriteStringBytes(DynString("secret")));
  EXPECT_EQ(out.text.find("secret"), std::string::npos);
  EXPECT_TRUE(out.lastError);
}

}  // namespace
