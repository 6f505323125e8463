/*
 * Checks the conversion between raw bytes and the written forms of PDF strings and names, in both
 * directions. Small helpers wrap each codec call and return a std::string, so that tables of input
 * and expected output can be compared directly. Fixed cases cover escapes, cut-off text, UTF-16
 * and refused input; the last test encodes pseudo-random bytes and decodes them again, which ties
 * both directions together.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/diag.h"
#include "pdf/syntax/pdf_codec.h"

namespace {

// The output starts as "stale" in these helpers, so a codec that appended to it or left it alone
// would fail the comparison. The result is built from view(), which carries a length and so keeps
// NUL bytes.
std::string Decoded(const std::string& text) {
  DynString out("stale");
  EXPECT_TRUE(DecodeString(text.data(), static_cast<int>(text.size()), out)) << text;
  return std::string(out.view());
}

std::string Encoded(const std::string& bytes, StringSyntax syntax) {
  DynString out("stale");
  EncodeString(bytes.data(), static_cast<int>(bytes.size()), out, syntax);
  return std::string(out.view());
}

std::string NameOf(const std::string& bytes) {
  DynString out("stale");
  EncodeName(bytes.data(), static_cast<int>(bytes.size()), out);
  return std::string(out.view());
}

// This form of DecodeName takes no length, so the text ends at its NUL; the round-trip test below
// also covers the form with a length.
std::string PlainName(const char* text) {
  DynString out("stale");
  DecodeName(text, out);
  return std::string(out.view());
}

TEST(EncodeString, LiteralAndHexadecimal) {
  constexpr StringSyntax kKeep = StringSyntax::LiteralKeepingEscapes;
  constexpr StringSyntax kLiteral = StringSyntax::Literal;
  constexpr StringSyntax kHex = StringSyntax::Hex;
  struct Case {
    std::string bytes;
    StringSyntax syntax;
    std::string text;
  };
  // In "\4\" the first backslash begins an octal escape but the last one does not, and that is
  // enough for kKeep to double both. Bytes with an embedded NUL need an explicit length, since a
  // std::string built from a bare literal would stop there.
  const Case cases[] = {
      {"a ( b \\", kLiteral, "(a \\( b \\\\)"},
      {"a ( b \\", kKeep, "(a \\( b \\\\)"},
      {std::string("\0\xff", 2), kHex, "<00ff>"},
      {"Hi", kHex, "<4869>"},
      {"", kLiteral, "()"},
      {"", kHex, "<>"},
      {std::string("\0\b\t\n\f\r", 6), kLiteral, "(\\000\\b\\t\\n\\f\\r)"},
      {"\x01\x7f\xe9 \x0b", kLiteral, "(\x01\x7f\xe9 \x0b)"},
      {"(())", kLiteral, "(\\(\\(\\)\\))"},
      // Octal escapes may pass through, or every backslash is kept.
      {"\\101\\3", kKeep, "(\\101\\3)"},
      {"\\101\\3", kLiteral, "(\\\\101\\\\3)"},
      {"\\4\\", kKeep, "(\\\\4\\\\)"},
      {"\\n", kKeep, "(\\\\n)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encoded(c.bytes, c.syntax), c.text) << c.text;
}

TEST(DecodeString, LiteralStrings) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  // An octal escape takes at most three digits: "\1234" is octal 123, which is 83 or "S", followed
  // by a plain "4". An unknown escape such as "\q" loses only its backslash. The string ends at
  // the parenthesis that balances the first one, or at the end of the text if none does.
  const Case cases[] = {
      {"(a\\101b)", "aAb"},
      {"(\\060\\377)", "0\xff"},
      {"(a\\000b)", std::string("a\0b", 3)},
      // Octal escapes of one or two digits end at the first non-octal byte.
      {"(x\\12y)", "x\ny"},
      {"(\\0)", std::string("\0", 1)},
      {"(\\18)",
       "\x01"
       "8"},
      {"(\\1234)", "S4"},
      {"(\\7)", "\x07"},
      {"(\\777)", "\xff"},
      {"(\\b\\f\\n\\r\\t)", "\b\f\n\r\t"},
      {"(\\(\\)\\\\)", "()\\"},
      {"(\\q\\8\\ )", "q8 "},
      {"(a\\\nb)", "ab"},
      {"(a\\\rb)", "ab"},
      {"(a\\\r\nb)", "ab"},
      {"(a\\\n\nb)", "a\nb"},
      {"(a(b)c)trailing", "a(b)c"},
      {"(a(b(c))d))", "a(b(c))d"},
      {"(a)b)", "a"},
      {"(raw\nline\r)", "raw\nline\r"},
      {"()", ""},
      {"(unclosed", "unclosed"},
      {"(\\", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.text), c.bytes) << c.text;
}

TEST(DecodeString, HexadecimalStringsAndNames) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  // Characters that are not hexadecimal digits are skipped, so "4", line end, "8" still makes one
  // byte. Text that starts with "/" is decoded as a name, with its "#" escapes.
  const Case cases[] = {
      {"<48 65 6C6C 6F>", "Hello"},
      {"<48656c6C6f>", "Hello"},
      {"<4\n8\t6z5>", "He"},
      // A missing last digit counts as 0.
      {"<A>", "\xa0"},
      {"<414>", "A@"},
      {"<41 4 >", "A@"},
      {"<>", ""},
      {"<4142", "AB"},
      {"<41>42>", "A"},
      {"/A#20B", "A B"},
      {"/Name", "Name"},
      {"/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.text), c.bytes) << c.text;
}

TEST(DecodeString, Latin1TextInUtf16BecomesSingleBytes) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  // After the mark FEFF each pair must have a zero high byte to shrink: 0048 0069 becomes "Hi",
  // but 4E2D keeps the whole string as it was, mark included.
  const Case cases[] = {
      {"(\\376\\377\\000A)", "A"},
      {"<FEFF00480069>", "Hi"},
      {"<feff00e9>", "\xe9"},
      {"<FEFF>", ""},
      // Characters beyond Latin-1, or an odd byte count, keep the UTF-16.
      {"<FEFF00414E2D>", std::string("\xfe\xff\x00\x41\x4e\x2d", 6)},
      {"<FEFF0041 00>", std::string("\xfe\xff\x00\x41\x00", 5)},
      {"<FFFE4100>", std::string("\xff\xfe\x41\x00", 4)},
      {"<FE>", "\xfe"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.text), c.bytes) << c.text;
}

TEST(DecodeString, StopsAtTheGivenLength) {
  DynString out;
  EXPECT_TRUE(DecodeString("(abc)", 3, out));
  EXPECT_EQ(out, "ab");
  // The codec sees "<414": 41 is "A", and the lone 4 is completed to 40, which is "@".
  EXPECT_TRUE(DecodeString("<41424344>", 4, out));
  EXPECT_EQ(out, "A@");
  EXPECT_TRUE(DecodeString("(a\\101)", 4, out));
  EXPECT_EQ(out, "a\x01");
  EXPECT_TRUE(DecodeString("/A#2041", 4, out));
  EXPECT_EQ(out, "A#2");
  // With a length of -1 the text is read up to its own end.
  EXPECT_TRUE(DecodeString("(abc)", -1, out));
  EXPECT_EQ(out, "abc");
}

TEST(DecodeString, OtherTextIsReported) {
  DiagCapture diag;
  DynString out("stale");
  EXPECT_FALSE(DecodeString("abc", 3, out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(diag.text(), "Encoded PDF string must start with '('\n\"abc\"\n");
  diag.Clear();
  // The message quotes just the two bytes given, not the rest of the literal.
  EXPECT_FALSE(DecodeString("12 0 R", 2, out));
  EXPECT_EQ(diag.text(), "Encoded PDF string must start with '('\n\"12\"\n");
  diag.Clear();
  EXPECT_FALSE(DecodeString("", 0, out));
  EXPECT_FALSE(DecodeString(nullptr, 5, out));
  EXPECT_EQ(diag.text(),
            "Encoded PDF string must start with '('\n\"\"\n"
            "Encoded PDF string must start with '('\n\"\"\n");
}

TEST(Names, EncodeAndDecode) {
  EXPECT_EQ(NameOf("A B"), "/A#20B");
  EXPECT_EQ(NameOf("Type"), "/Type");
  EXPECT_EQ(NameOf(""), "/");
  EXPECT_EQ(NameOf("#%()/[]"), "/#23#25#28#29#2F#5B#5D");
  EXPECT_EQ(NameOf(std::string("\0\x1f!~\x7f\x80\xff", 7)), "/#00#1F!~#7F#80#FF");
  EXPECT_EQ(NameOf("<>{}.-_"), "/<>{}.-_");

  EXPECT_EQ(PlainName("/A#20B"), "A B");
  EXPECT_EQ(PlainName("/a#2fb#2F"), "a/b/");
  EXPECT_EQ(PlainName("Plain #20 text"), "Plain #20 text");
  EXPECT_EQ(PlainName("/A#00B"), std::string("A\0B", 3));
  // A "#" without two hexadecimal digits stands for itself.
  EXPECT_EQ(PlainName("/a#zz"), "a#zz");
  EXPECT_EQ(PlainName("/a#2"), "a#2");
  EXPECT_EQ(PlainName("/a#"), "a#");
  // The first "#" is followed by "2#", which is not two digits, so it stays; the second one
  // decodes 41 to "A".
  EXPECT_EQ(PlainName("/a#2#41"), "a#2A");
  EXPECT_EQ(PlainName(""), "");
  EXPECT_EQ(PlainName(nullptr), "");
}

TEST(Codecs, EncodedBytesDecodeToThemselves) {
  // The fixed seed yields the same byte strings on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 40, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    // Bytes starting with FE FF would be read back as UTF-16 and could shrink, so the first byte
    // is changed to rule that out.
    if (bytes.size() >= 2 && bytes[0] == '\xfe') bytes[0] = 'x';
    EXPECT_EQ(Decoded(Encoded(bytes, StringSyntax::Literal)), bytes);
    EXPECT_EQ(Decoded(Encoded(bytes, StringSyntax::Hex)), bytes);
    // Passing a C string is enough here even when bytes holds NULs, because EncodeName writes them
    // as "#00".
    EXPECT_EQ(PlainName(NameOf(bytes).c_str()), bytes);
    DynString plain;
    std::string name = NameOf(bytes);
    DecodeName(name.data(), static_cast<int>(name.size()), plain);
    EXPECT_EQ(std::string(plain.view()), bytes);
  }
}

}  // namespace
