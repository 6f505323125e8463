// The structure keys of pages and annotations, moved while pages are copied.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "pdf/read/pdf_object.h"
#include "pdf/structure/struct_key_shifter.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "support/test_support.h"

namespace {

using test_support::ParseValue;

// Checks the pair of calls around each write: BeforeWrite adds the offset to the holder's key in
// place, and AfterWrite puts back the number that was read. The shifter meanwhile remembers the
// moved keys, which Written and keyEnd report. Its second constructor argument decides whether
// MayEnter refuses structure elements.
TEST(StructKeyShifterTest, KeysAreMovedForTheWriteOnlyAndRecorded) {
  PdfObject page(kKindOther, ParseValue("<< /StructParents 3 /Type /X >>"), nullptr);
  PdfObject annot(kKindOther, ParseValue("<< /Subtype /Link /StructParent 0 >>"), nullptr);
  PDFInput input;
  StructKeyShifter keys(10, true);
  keys.BeforeWrite(page, input);
  EXPECT_EQ(page.value->Get("/StructParents")->number, 13);
  keys.AfterWrite(page, input);
  // The holder stays as it was read, so that a second write cannot move it
  // twice.
  EXPECT_EQ(page.value->Get("/StructParents")->number, 3);
  keys.BeforeWrite(annot, input);
  EXPECT_EQ(annot.value->Get("/StructParent")->number, 10);
  keys.AfterWrite(annot, input);
  // The record holds output keys: 3 + 10 = 13 and 0 + 10 = 10, while the 3 that was read is not in
  // it. The end is one past the highest, 14.
  EXPECT_TRUE(keys.Written(13));
  EXPECT_TRUE(keys.Written(10));
  EXPECT_FALSE(keys.Written(3));
  EXPECT_EQ(keys.keyEnd(), 14);
}

// Covers a negative key, a string in place of a number, and 2147483646, which plus 5 would
// overflow an int.
TEST(StructKeyShifterTest, KeysThatNameNothingStayAsTheyAre) {
  PDFInput input;
  StructKeyShifter keys(5, false);
  for (const char* text :
       {"<< /StructParents -1 >>", "<< /StructParents 2147483646 >>", "<< /StructParents (3) >>"}) {
    PdfObject holder(kKindOther, ParseValue(text), nullptr);
    // Cloned because BeforeWrite works on the holder itself; a plain pointer would compare the
    // value with itself.
    std::unique_ptr<PdfValue> before = holder.value->Get("/StructParents")->Clone();
    keys.BeforeWrite(holder, input);
    PdfValue* after = holder.value->Get("/StructParents");
    EXPECT_EQ(after->number, before->number) << text;
    EXPECT_EQ(after->text.view(), before->text.view()) << text;
    keys.AfterWrite(holder, input);
  }
  // No key was recorded, so the end stays 0.
  EXPECT_EQ(keys.keyEnd(), 0);
}

TEST(StructKeyShifterTest, OffsetZeroRecordsWithoutChangingAndTheGuardKeepsOutElements) {
  PDFInput input;
  PdfObject page(kKindOther, ParseValue("<< /StructParents 7 >>"), nullptr);
  StructKeyShifter plain(0, false);
  plain.BeforeWrite(page, input);
  EXPECT_EQ(page.value->Get("/StructParents")->number, 7);
  plain.AfterWrite(page, input);
  // Even unmoved, key 7 is recorded, giving 7 + 1.
  EXPECT_EQ(plain.keyEnd(), 8);

  PdfObject element(kKindOther, ParseValue("<< /Type /StructElem /S /P /P 2 0 R >>"), nullptr);
  PdfObject attributes(kKindOther, ParseValue("<< /O /Layout >>"), nullptr);
  StructKeyShifter guarded(0, true);
  EXPECT_FALSE(guarded.MayEnter(element));
  EXPECT_TRUE(guarded.MayEnter(attributes));
  EXPECT_TRUE(plain.MayEnter(element));
  EXPECT_EQ(guarded.OutputPage(4), 0);
}

}  // namespace
