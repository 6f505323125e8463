/*
 * Checks that a value tree packed into a byte string and unpacked again is the same tree. Inputs
 * come from the parser, for ordinary PDF syntax, or are built by hand for values that need exact
 * control. A recursive comparison walks both trees side by side. Incomplete or overlong bytes must
 * give null, not a partial tree.
 */
#include "pdf/syntax/packed_value.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"

namespace {

// The source lives only during this call, so the returned tree must not depend on it afterwards.
std::unique_ptr<PdfValue> Parse(const std::string& text) {
  MemorySource source(text.data(), static_cast<int64_t>(text.size()));
  PdfParser parser(&source, ' ', nullptr);
  return parser.ParseNext();
}

// Structural equality, down to kinds, numbers, texts, key order and streams.
void ExpectSame(const PdfValue& a, const PdfValue& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.text.view(), b.text.view());
  EXPECT_EQ(a.streamLength, b.streamLength);
  // This has to stop the comparison on a mismatch, since the next step dereferences the stream
  // data of both values.
  ASSERT_EQ(a.HasStream(), b.HasStream());
  if (a.HasStream()) {
    EXPECT_EQ(a.streamData->view(), b.streamData->view());
  }
  ASSERT_EQ(a.dict != nullptr, b.dict != nullptr);
  if (a.dict) {
    // With equal counts, EntryAt yields a value on both sides for each index below.
    ASSERT_EQ(a.dict->entryCount(), b.dict->entryCount());
    for (int i = 0; i < a.dict->entryCount(); ++i) {
      const char* ka = nullptr;
      const char* kb = nullptr;
      const PdfValue* va = a.dict->EntryAt(i, &ka);
      const PdfValue* vb = b.dict->EntryAt(i, &kb);
      EXPECT_STREQ(ka, kb);
      ExpectSame(*va, *vb);
    }
  }
  const PdfValue* ea = a.first.get();
  const PdfValue* eb = b.first.get();
  // Siblings are walked here and the recursion goes into each element's own content. Both pointers
  // must end up null, which shows that the arrays are equally long.
  for (; ea && eb; ea = ea->NextSibling(), eb = eb->NextSibling()) ExpectSame(*ea, *eb);
  EXPECT_EQ(ea, nullptr);
  EXPECT_EQ(eb, nullptr);
}

TEST(PackedValue, ParsedTreesComeBackExactly) {
  const char* cases[] = {
      "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Times-Roman /FirstChar 32 /LastChar 40"
      " /Widths [250 333 0 -500 1.5 null true] /FontDescriptor 12 0 R >>",
      "[ (a \\) string) <414243> [ [ ] << >> ] /Name#20x 2147483647 99999999999 -0 ]",
      "<< /Zz 1 /Aa 2 /Length 3 /Kids [ 1 0 R 2 0 R ] /Extra << /Deep << /Deeper [ 1 ] >> >> >>",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::unique_ptr<PdfValue> value = Parse(text);
    ASSERT_TRUE(value);
    std::string packed;
    PackValue(*value, packed);
    std::unique_ptr<PdfValue> back = UnpackValue(packed.data(), packed.size());
    ASSERT_TRUE(back);
    ExpectSame(*value, *back);
  }
}

TEST(PackedValue, ProgramValuesKeepTaggedNumbersNoneAndStreams) {
  auto dict = PdfValue::MakeDictionary();
  dict->SetEntry("/Ref", PdfValue::MakeReference(10000000 + 42));
  dict->SetEntry("/Neg", PdfValue::MakeInteger(-2147483647));
  // An entry holding a value of kind None differs from a missing entry and must survive packing.
  dict->SetEntry("/None", std::make_unique<PdfValue>());
  // The 14 bytes include a NUL, so the stream has to be packed by length.
  dict->ZRStreamValueAllocate("bytes\0with nul", 14, "/FlateDecode");
  std::string packed;
  PackValue(*dict, packed);
  std::unique_ptr<PdfValue> back = UnpackValue(packed.data(), packed.size());
  ASSERT_TRUE(back);
  ExpectSame(*dict, *back);
  EXPECT_EQ(back->Get("/Ref")->number, 10000042);
  EXPECT_EQ(back->Get("/None")->kind, ValueKind::None);
  EXPECT_EQ(back->StreamSize(), 14);
}

TEST(PackedValue, DamagedBytesGiveNull) {
  std::unique_ptr<PdfValue> value = Parse("<< /A [1 2 3] /B (text) >>");
  std::string packed;
  PackValue(*value, packed);
  // Tries each shorter prefix, from no bytes up to all but the last one.
  for (size_t cut = 0; cut < packed.size(); ++cut)
    EXPECT_EQ(UnpackValue(packed.data(), cut), nullptr) << cut;
  // One byte left over after a complete value is an error too.
  EXPECT_EQ(UnpackValue((packed + "x").data(), packed.size() + 1), nullptr);
  EXPECT_EQ(UnpackValue(nullptr, 0), nullptr);
}

}  // namespace
