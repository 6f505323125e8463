// The new partial name of a renamed field, as its /T reads back.
#include <gtest/gtest.h>

#include <string>

#include "base/dyn_string.h"
#include "pdf/forms/field_rename.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_value.h"

namespace {

// A failed decode is recorded as a test failure, yet whatever was decoded is still returned.
std::string Decoded(const PdfValue& value) {
  DynString out;
  EXPECT_TRUE(DecodeString(value.text.data(), value.text.length(), out));
  return std::string(out.view());
}

TEST(FieldRename, TheSuffixReadsBackInTheNamesOwnEncoding) {
  // The length is passed because a zero byte inside would end a plain C string.
  const std::string utf16("\xFE\xFF\x04\x10\x00(", 6);  // a Cyrillic letter and "("
  struct Case {
    std::string name;
    int n;
    std::string want;
  };
  // The last suffix is split into two literals since "\03" would be one octal escape; its four
  // bytes are 00 23 00 33.
  const Case cases[] = {
      {"Name", 2, "Name#2"},
      {"a(b)\\c", 13, "a(b)\\c#13"},
      {"", 2, "#2"},
      {utf16, 3,
       utf16 + std::string("\0#\0"
                           "3",
                           4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(SuffixedName(c.name, c.n), c.want);
    // Parentheses, backslash and zero bytes must survive the way into the string value and back.
    std::unique_ptr<PdfValue> title = TitleValue(c.want);
    ASSERT_EQ(title->kind, ValueKind::String);
    EXPECT_EQ(Decoded(*title), c.want);
  }
}

}  // namespace
