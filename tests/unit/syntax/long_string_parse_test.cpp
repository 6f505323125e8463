// A string token long enough that the parser takes the lexer's buffer for
// it: the value holds exactly the string's bytes, and the tokens after it
// (another long one among them) read as if it had been copied.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"

namespace {

// Balanced parentheses and escapes among plain text, some size bytes of
// it; the value keeps a literal string as it was written, delimiters and
// all.
std::string Literal(size_t size, char letter) {
  std::string text;
  while (text.size() < size) text += std::string(50, letter) + "(nested)\\)";
  return text;
}

struct Case {
  size_t first;
  size_t second;
};

TEST(LongStringParse, ValuesAndTheTokensAfterThemAsIfCopied) {
  const size_t taken = static_cast<size_t>(PdfParser::kTakenStringBytes);
  const Case cases[] = {{100, 200}, {taken * 2, 5}, {5, taken * 3}, {taken * 4, taken * 2}};
  for (const Case& c : cases) {
    const std::string a = Literal(c.first, 'a');
    const std::string b = Literal(c.second, 'b');
    const std::string text = "<< /A (" + a + ") /N 12 /B (" + b + ") /K [1 (x) 3 0 R] /Z /End >>";
    MemorySource source(text.data(), static_cast<int64_t>(text.size()));
    PdfParser parser(&source, ' ', nullptr);
    std::unique_ptr<PdfValue> v = parser.ParseNext();
    ASSERT_TRUE(v && v->IsDictionary()) << c.first << " " << c.second;
    ASSERT_TRUE(v->Get("/A") && v->Get("/B"));
    EXPECT_EQ(std::string(v->Get("/A")->text.view()), "(" + a + ")") << c.first;
    EXPECT_EQ(std::string(v->Get("/B")->text.view()), "(" + b + ")") << c.second;
    ASSERT_TRUE(v->Get("/N"));
    EXPECT_EQ(v->Get("/N")->AsInt(), 12);
    const PdfValue* k = v->Get("/K");
    ASSERT_TRUE(k && k->IsArray());
    EXPECT_EQ(k->ElementCount(), 3);
    EXPECT_EQ(std::string(k->ElementAt(1)->text.view()), "(x)");
    EXPECT_EQ(k->ElementAt(2)->kind, ValueKind::Reference);
    ASSERT_TRUE(v->Get("/Z"));
    EXPECT_TRUE(v->Get("/Z")->IsName("/End"));
  }
}

}  // namespace
