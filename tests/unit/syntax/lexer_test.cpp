/*
 * Runs PdfLexer over short inputs and compares the tokens with expected lists. The central case is
 * an integer, after which the lexer looks ahead for "N G R" or "N G obj" and must return to the
 * first number when neither follows. A table covers the token forms one by one; later tests cover
 * the buffer layout, long tokens, tracing and switching the look-ahead off. The last two read the
 * same text through DocumentSource and MemorySource, so refills must not change the tokens.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/diag.h"
#include "unit/syntax/syntax_fakes.h"

namespace {

using Tk = std::vector<Token>;
// A normal end is TokEnd with empty text. It has to be defined above kCases, which copies it while
// the file's constants are initialized in order.
const Token kEnd{TokEnd, ""};

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The input is a std::string so that it can contain a NUL byte.
struct LexCase {
  const char* name;
  std::string input;
  Tk expected;
};

class LexerTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, Tokens) {
  const LexCase& c = GetParam();
  // An expected list stops at its first TokEnd. For text that cannot be read, that token carries
  // what was consumed: "<12]" gives one TokEnd with "<12]", and no end token follows.
  EXPECT_EQ(Tokens(c.input), c.expected) << "input: " << c.input;
}

// Object and generation number are shown joined by "|". A real number comes as a keyword, and so
// does an integer followed by a tab or a letter, while a blank, a line end or a delimiter leaves
// it an integer. In a literal string, "endobj" ends the token as unreadable once an unescaped
// inner parenthesis has been seen, even if that one was closed: "(a(b)c endobj" fails, but "(a
// endobj)" is a string.
const LexCase kCases[] = {
    // The integer look-ahead.
    {"Reference", "12 0 R ", {{TokReference, "12|0"}, kEnd}},
    {"ReferenceBeforeName", "12 0 R/X", {{TokReference, "12|0"}, {TokName, "/X"}, kEnd}},
    {"ReferenceAcrossLineEnds", "12\r\n0\nR\r", {{TokReference, "12|0"}, kEnd}},
    {"ReferenceAtEnd", "3 1 R", {{TokReference, "3|1"}, kEnd}},
    {"ObjectHeader", "7 0 obj", {{TokObjectHeader, "7|0"}, kEnd}},
    {"ObjectHeaderBeforeDict", "7 2 obj<<", {{TokObjectHeader, "7|2"}, {TokDictBegin, "<<"}, kEnd}},
    {"EndobjIsNoHeader",
     "7 0 endobj",
     {{TokInteger, "7"}, {TokInteger, "0"}, {TokKeyword, "endobj"}, kEnd}},
    {"LongerKeywordIsNoHeader",
     "7 0 objx",
     {{TokInteger, "7"}, {TokInteger, "0"}, {TokKeyword, "objx"}, kEnd}},
    {"ColorOperator",
     "1 0 0 RG",
     {{TokInteger, "1"}, {TokInteger, "0"}, {TokInteger, "0"}, {TokKeyword, "RG"}, kEnd}},
    {"IntegerThenName", "5 /Name", {{TokInteger, "5"}, {TokName, "/Name"}, kEnd}},
    {"IntegersInArray",
     "[1 2]",
     {{TokArrayBegin, "["}, {TokInteger, "1"}, {TokInteger, "2"}, {TokArrayEnd, "]"}, kEnd}},
    {"IntegerAtEndOfInput", "5", {{TokInteger, "5"}, kEnd}},
    {"SecondIntegerAtEndOfInput", "5 0", {{TokInteger, "5"}, {TokInteger, "0"}, kEnd}},
    {"FirstNumberTooLongForHeader",
     "123456789012345678901 0 R",
     {{TokInteger, "123456789012345678901"}, {TokInteger, "0"}, {TokKeyword, "R"}, kEnd}},
    // Numbers that are keywords.
    {"NegativeInteger", "-3 ", {{TokInteger, "-3"}, kEnd}},
    {"NegativeReal", "-3.25 ", {{TokKeyword, "-3.25"}, kEnd}},
    {"Real", "3.25 ", {{TokKeyword, "3.25"}, kEnd}},
    {"PointReal", ".5 -.5", {{TokKeyword, ".5"}, {TokKeyword, "-.5"}, kEnd}},
    {"IntegerBeforeTab", "12\t", {{TokKeyword, "12"}, kEnd}},
    {"IntegerBeforeLetter", "12a ", {{TokKeyword, "12a"}, kEnd}},
    {"IntegerBeforeDelimiters",
     "1(a)2<>3%c\n4/N",
     {{TokInteger, "1"},
      {TokString, "(a)"},
      {TokInteger, "2"},
      {TokString, "<>"},
      {TokInteger, "3"},
      {TokInteger, "4"},
      {TokName, "/N"},
      kEnd}},
    {"MinusAlone", "- ", {{TokKeyword, "-"}, kEnd}},
    // Keywords and names.
    {"Keywords",
     "true false null T* ' \"",
     {{TokKeyword, "true"},
      {TokKeyword, "false"},
      {TokKeyword, "null"},
      {TokKeyword, "T*"},
      {TokKeyword, "'"},
      {TokKeyword, "\""},
      kEnd}},
    {"NamesSplitAtSlash", "/A/B", {{TokName, "/A"}, {TokName, "/B"}, kEnd}},
    {"NameKeepsEscapesAndParens", "/A#20B) ", {{TokName, "/A#20B)"}, kEnd}},
    {"EmptyName", "/ /X", {{TokName, "/"}, {TokName, "/X"}, kEnd}},
    {"Comments", "% one\r/A % two\n% three\n/B%", {{TokName, "/A"}, {TokName, "/B%"}, kEnd}},
    {"HighBytesAreNoBlanks", "\x80 /A", {{TokEnd, "\x80"}}},
    {"StrayCharacters", "{", {{TokEnd, "{"}}},
    // A plus sign before a number says nothing; alone it is a stray character.
    {"PlusBeforeInteger", "+5 ", {{TokInteger, "5"}, kEnd}},
    {"PlusBeforeReal",
     "[+.5 +2.25]",
     {{TokArrayBegin, "["}, {TokKeyword, ".5"}, {TokKeyword, "2.25"}, {TokArrayEnd, "]"}, kEnd}},
    {"StrayPlus", "+ 5", {{TokEnd, "+"}}},
    {"PlusBeforeLetter", "+x", {{TokEnd, "+"}}},
    {"StrayParen", ")", {{TokEnd, ")"}}},
    {"Backslash", "\\ ", {{TokBackslash, "\\"}, kEnd}},
    {"ControlCharactersAreBlanks", std::string("\x01\x00\x0c/A", 5), {{TokName, "/A"}, kEnd}},
    // Literal strings.
    {"NestedString", "(a(b)c)", {{TokString, "(a(b)c)"}, kEnd}},
    {"EscapedParen", "(a\\)b)", {{TokString, "(a\\)b)"}, kEnd}},
    {"EscapesKept", "(a\\nb\\\\)", {{TokString, "(a\\nb\\\\)"}, kEnd}},
    {"LineContinuationCRLF", "(a\\\r\nb)", {{TokString, "(ab)"}, kEnd}},
    {"LineContinuationCR", "(a\\\rb)", {{TokString, "(ab)"}, kEnd}},
    {"LineContinuationThenEscape", "(a\\\r\\\r\nb)", {{TokString, "(ab)"}, kEnd}},
    {"LineContinuationThenParen", "(a\\\r)b", {{TokString, "(a)"}, {TokKeyword, "b"}, kEnd}},
    {"UnterminatedString", "(abc", {{TokEnd, "(abc"}}},
    {"UnterminatedAfterEscape", "(abc\\", {{TokEnd, "(abc\\"}}},
    {"NestedStringSwallowingEndobj", "(a(b endobj 8 0 obj", {{TokEnd, "(a(b endobj"}}},
    {"ClosedNestingStillGuards", "(a(b)c endobj", {{TokEnd, "(a(b)c endobj"}}},
    {"EndobjWithoutNesting", "(a endobj)", {{TokString, "(a endobj)"}, kEnd}},
    {"EscapedParenIsNoNesting", "(\\(endobj)", {{TokString, "(\\(endobj)"}, kEnd}},
    // Hexadecimal strings and dictionary brackets.
    {"HexString", "<48656C6C6F>", {{TokString, "<48656C6C6F>"}, kEnd}},
    {"EmptyHexString", "<>", {{TokString, "<>"}, kEnd}},
    {"HexStringMeetsBracket", "<12]", {{TokEnd, "<12]"}}},
    {"UnterminatedHexString", "<12", {{TokEnd, "<12"}}},
    {"DictBrackets",
     "<</A 1>>",
     {{TokDictBegin, "<<"}, {TokName, "/A"}, {TokInteger, "1"}, {TokDictEnd, ">>"}, kEnd}},
    {"SingleGreater", "> /A", {{TokEnd, ">"}}},
    {"Empty", "", {kEnd}},
    {"OnlyBlanks", " \r\n\t ", {kEnd}},
};

INSTANTIATE_TEST_SUITE_P(Lexer, LexerTable, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Lexer, LookAheadCanBeSwitchedOff) {
  // With false, references and object headers fall apart into integers and keywords, six tokens in
  // place of two.
  EXPECT_EQ(Tokens("12 0 R 7 0 obj", false), (Tk{{TokInteger, "12"},
                                                 {TokInteger, "0"},
                                                 {TokKeyword, "R"},
                                                 {TokInteger, "7"},
                                                 {TokInteger, "0"},
                                                 {TokKeyword, "obj"},
                                                 kEnd}));
}

TEST(Lexer, ReferenceTextLayout) {
  std::string input = "12 3 R ";
  MemorySource source(input.data(), static_cast<int64_t>(input.size()));
  PdfLexer lexer(&source, true, ' ');
  lexer.GetToken();
  ASSERT_EQ(lexer.type, TokReference);
  // The text buffer holds two C strings: the object number at the start, ended by a NUL, and the
  // generation number at the fixed offset kGenerationOffset.
  EXPECT_STREQ(lexer.text.data(), "12");
  EXPECT_STREQ(lexer.text.data() + PdfLexer::kGenerationOffset, "3");
  EXPECT_STREQ(lexer.GenerationText(), "3");
  lexer.GetToken();
  EXPECT_EQ(lexer.type, TokEnd);
  // The generation belongs to the current token only, so after another token the accessor gives an
  // empty string.
  EXPECT_STREQ(lexer.GenerationText(), "");
}

TEST(Lexer, TextIsReservedOnceAndLongTokensSurvive) {
  std::string name = "/" + std::string(5000, 'x');
  // With its parentheses this token is 100002 bytes long. The short "/z" after it shows that
  // nothing of the long text is left behind.
  std::string big = "(" + std::string(100000, 'y') + ")";
  std::string input = name + " " + big + " /z";
  MemorySource source(input.data(), static_cast<int64_t>(input.size()));
  PdfLexer lexer(&source, true, ' ');
  EXPECT_GE(lexer.text.capacity(), PdfLexer::kReservedText);
  lexer.GetToken();
  EXPECT_EQ(lexer.type, TokName);
  EXPECT_EQ(lexer.text, name);
  lexer.GetToken();
  EXPECT_EQ(lexer.type, TokString);
  EXPECT_EQ(lexer.text, big);
  lexer.GetToken();
  EXPECT_EQ(lexer.text, "/z");
}

TEST(Lexer, KeywordIndex) {
  EXPECT_EQ(KeywordIndex("obj"), Keyword::Obj);
  EXPECT_EQ(KeywordIndex("endobj"), Keyword::EndObj);
  EXPECT_EQ(KeywordIndex("stream"), Keyword::Stream);
  EXPECT_EQ(KeywordIndex("endstream"), Keyword::EndStream);
  // The whole word has to match; a keyword with a letter added counts as Other, and so do empty
  // and null text.
  EXPECT_EQ(KeywordIndex("objx"), Keyword::Other);
  EXPECT_EQ(KeywordIndex(""), Keyword::Other);
  EXPECT_EQ(KeywordIndex(nullptr), Keyword::Other);
}

TEST(Lexer, TraceReportsEveryTokenWhenCheckpdfIsSet) {
  setenv("CHECKPDF", "1", 1);
  // The variable takes effect only when ReadTraceSetting runs, so it is called after setting and
  // again after unsetting; without the second call the trace would carry on into later tests.
  PdfLexer::ReadTraceSetting();
  DiagCapture capture;
  Tokens("/A 1 0 R");
  unsetenv("CHECKPDF");
  PdfLexer::ReadTraceSetting();
  // Each line has the token's number and its text. The reference "1 0 R" is one token and shows
  // just its object number, because the text is printed up to the first NUL; the last line is the
  // end, with empty text.
  EXPECT_EQ(capture.text(), "GetToken: 4 /A\nGetToken: 1 1\nGetToken: 13 \n");

  DiagCapture quiet;
  Tokens("/A");
  EXPECT_EQ(quiet.text(), "");
}

// The look-ahead after an integer must survive a refill of the document
// buffer in the middle of "N G R".
TEST(Lexer, LookAheadAcrossDocumentBufferRefills) {
  // The buffer holds 1024 bytes, so these pads move its end through the whole tail: with pad 1020
  // the first block stops after "12 0", right before " R". The smallest pads keep the tail inside
  // the first block, and from 1024 on it lies in the second.
  for (int pad = 1010; pad <= 1030; ++pad) {
    // One tail completes a reference, one an object header, and the other two make the lexer go
    // back to the first number.
    for (const char* tail : {"12 0 R /X", "12 0 RG /X", "12 0 obj /X", "12 5 /X"}) {
      std::string text = std::string(static_cast<size_t>(pad), ' ') + tail;
      MemoryInput input(text);
      DocumentSource source(&input);
      MemorySource memory(text.data(), static_cast<int64_t>(text.size()));
      EXPECT_EQ(Tokens(source), Tokens(memory)) << "pad " << pad << " tail " << tail;
    }
  }
}

// A source that delivers bytes one at a time refills constantly; the tokens
// must be the same as from memory.
TEST(Lexer, SameTokensFromTinyReads) {
  std::string text =
      "1 0 obj\r\n<< /Type /Page /Kids [3 0 R 4 0 R] /Rect [0 0 612.5 -7] /S (a\\)b(c)) "
      "/H <41 42> >>\r\nendobj\r\n2 0 obj 1 0 0 RG 7 0 endobj";
  MemoryInput input(text, 1);
  DocumentSource source(&input);
  MemorySource memory(text.data(), static_cast<int64_t>(text.size()));
  // The tokens from memory, where no refill happens, serve as the expected list.
  Tk expected = Tokens(memory);
  EXPECT_EQ(Tokens(source), expected);
  // Two lists that both broke off early would also be equal. The full text gives 31 tokens with
  // the end token, so this check shows that it was read through.
  EXPECT_GT(expected.size(), 30u);
}

}  // namespace
