// Parsing content streams into operations with their exact source text.
#include "pdf/content/content_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/syntax/pdf_lexer.h"

namespace {

struct Op {
  std::string op;
  std::string text;
  int offset;
  std::vector<std::string> operands;  // token texts; "[n]" for an array of n
};

// Each ContentOp is freed at the next turn of the loop, so its texts are copied into strings
// before that.
std::vector<Op> Parse(const std::string& content) {
  ContentParser parser(content.data(), static_cast<int>(content.size()));
  std::vector<Op> ops;
  while (std::unique_ptr<ContentOp> op = parser.NextOperation()) {
    Op o{std::string(op->opName.view()), std::string(op->text.view()), op->sourceOffset, {}};
    for (const auto& operand : op->operands) {
      // An array arrives as one operand holding its elements; only their number is recorded.
      if (operand->type == TokArrayBegin)
        o.operands.push_back("[" + std::to_string(operand->operands.size()) + "]");
      else
        o.operands.push_back(std::string(operand->text.view()));
    }
    ops.push_back(std::move(o));
    // Keeps a parser that never returns null from looping forever: the test then fails on the
    // count.
    if (ops.size() > 1000) break;
  }
  return ops;
}

// The text runs from the first operand to the last byte of the operator, with the blanks between
// them as written, here a tab. Blanks around an operation belong to none: "cm" starts at offset 5,
// where its first "1" stands.
TEST(ContentParserTest, OperationsKeepTheirExactSourceText) {
  std::vector<Op> ops = Parse("  q  1 0 0\t1 50.5 -3 cm\r\nQ");
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].op, "q");
  EXPECT_TRUE(ops[0].operands.empty());
  EXPECT_EQ(ops[0].text, "q");
  EXPECT_EQ(ops[0].offset, 2);
  EXPECT_EQ(ops[1].op, "cm");
  EXPECT_EQ(ops[1].text, "1 0 0\t1 50.5 -3 cm");
  EXPECT_EQ(ops[1].offset, 5);
  EXPECT_EQ(ops[1].operands, (std::vector<std::string>{"1", "0", "0", "1", "50.5", "-3"}));
  EXPECT_EQ(ops[2].op, "Q");
  EXPECT_EQ(ops[2].text, "Q");
}

TEST(ContentParserTest, RealsInAnyNotationAreOperandsNotOperators) {
  std::vector<Op> ops = Parse("-.5 .25 -7 3. 0.5 w");
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].op, "w");
  EXPECT_EQ(ops[0].operands, (std::vector<std::string>{"-.5", ".25", "-7", "3.", "0.5"}));
}

TEST(ContentParserTest, OperatorsRightAfterDelimitersEndWhereTheyEnd) {
  // No blank between the tokens: the text of each operation must still stop
  // at its own last byte.
  std::vector<Op> ops = Parse("BT/F1 12 Tf[(a)-5(b)]TJ(c)Tj ET");
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[0].text, "BT");
  EXPECT_EQ(ops[1].text, "/F1 12 Tf");
  EXPECT_EQ(ops[1].operands, (std::vector<std::string>{"/F1", "12"}));
  EXPECT_EQ(ops[2].op, "TJ");
  EXPECT_EQ(ops[2].text, "[(a)-5(b)]TJ");
  EXPECT_EQ(ops[2].operands, (std::vector<std::string>{"[3]"}));
  EXPECT_EQ(ops[3].text, "(c)Tj");
  EXPECT_EQ(ops[4].text, "ET");
}

// The inner array counts as one element, so 1, [2 3], true and null make "[4]". A dictionary is
// not gathered that way: its brackets and entries come as separate operands.
TEST(ContentParserTest, ArraysNestAndKeywordOperandsStayOperands) {
  std::vector<Op> ops = Parse("[1 [2 3] true null] 0 d /Tag <</MCID 3>> BDC");
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].operands, (std::vector<std::string>{"[4]", "0"}));
  EXPECT_EQ(ops[1].op, "BDC");
  EXPECT_EQ(ops[1].operands, (std::vector<std::string>{"/Tag", "<<", "/MCID", "3", ">>"}));
}

TEST(ContentParserTest, InlineImageComesAsBeginDataAndEnd) {
  // The literal is split because a hex escape takes in every hex digit after it, and "E" is one.
  // The length is given because the data holds a zero byte, where a plain C string would end.
  const std::string data(
      "\x01"
      "EI9\x00"
      "E\xff",
      6);
  const std::string content = "q BI /W 2 /H 1 /BPC 8 ID " + data + "EI Q";
  ContentParser parser(content.data(), static_cast<int>(content.size()));
  std::unique_ptr<ContentOp> q = parser.NextOperation();
  std::unique_ptr<ContentOp> bi = parser.NextOperation();
  std::unique_ptr<ContentOp> id = parser.NextOperation();
  std::unique_ptr<ContentOp> ei = parser.NextOperation();
  std::unique_ptr<ContentOp> last = parser.NextOperation();
  ASSERT_TRUE(q && bi && id && ei && last);
  EXPECT_TRUE(bi->opName == "BI");
  EXPECT_TRUE(bi->operands.empty());
  EXPECT_TRUE(id->opName == "ID");
  EXPECT_EQ(id->type, ContentOp::kInlineData);
  // The image's entries belong to ID, not to BI: six tokens for the three pairs, then the data as
  // the seventh operand.
  ASSERT_EQ(id->operands.size(), 7u);
  EXPECT_TRUE(id->operands[4]->text == "/BPC");
  EXPECT_EQ(id->operands[6]->type, ContentOp::kInlineData);
  // "EI" inside the data is not followed by a blank and stays data.
  EXPECT_EQ(std::string(id->operands[6]->text.view()), data);
  // The text of ID starts after "BI " and already includes the closing "EI". The EI operation that
  // follows therefore has no source offset of its own and carries -1.
  EXPECT_EQ(std::string(id->text.view()), "/W 2 /H 1 /BPC 8 ID " + data + "EI");
  EXPECT_TRUE(ei->opName == "EI");
  EXPECT_EQ(ei->sourceOffset, -1);
  EXPECT_TRUE(last->opName == "Q");
  EXPECT_EQ(parser.NextOperation(), nullptr);
}

// With no blank after it, an "EI" at the very end still closes the image, and where it is absent
// the end of the content does. Both give the data "abc" and the same three operations, BI, ID and
// EI.
TEST(ContentParserTest, InlineImageRunningToTheEndKeepsAllItsData) {
  for (const std::string& tail : {std::string("abc"), std::string("abcEI")}) {
    SCOPED_TRACE(tail);
    std::vector<Op> ops = Parse("BI /W 1 ID " + tail);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[1].operands.back(), "abc");
    EXPECT_EQ(ops[2].op, "EI");
  }
}

// The backslash ends the parse for good: the "2 w" after it is not reported, though it would be a
// complete operation.
TEST(ContentParserTest, StopsAtTheFirstTokenItCannotPlace) {
  DiagCapture diag;
  std::vector<Op> ops = Parse("1 w \\ 2 w");
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_TRUE(diag.Contains("unexpected token 11 \\\n")) << diag.text();
  // Operands without an operator at the end are dropped.
  EXPECT_EQ(Parse("1 0 0 RG 5 6").size(), 1u);
  EXPECT_TRUE(Parse("").empty());
  // A closing bracket without an open array stops the parse as well, so the "q" behind it is not
  // seen.
  EXPECT_TRUE(Parse("] q").empty());
}

// The array never becomes an operation, but what was complete before it, the "q", is still
// returned.
TEST(ContentParserTest, HostileNestingEndsTheParseInsteadOfRecursing) {
  DiagCapture diag;
  std::string deep(100000, '[');
  std::vector<Op> ops = Parse("q " + deep + " Q");
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].op, "q");
}

}  // namespace
