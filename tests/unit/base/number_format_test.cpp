/*
 * Compares the number formatters and the lenient number parsers with tables of expected text and
 * values. The formatters write into a buffer owned by the caller and return a pointer into it, so
 * the small wrappers copy the result into a string before their local buffer goes away. The size
 * passed to a formatter includes the terminating zero, and padding fills all the places before it.
 * The decimal parsers give zero for null and for text without a number.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Int(int32_t v, int size, bool pad) {
  char buffer[100];
  return FormatInt(v, buffer, size, pad);
}
std::string Int64(int64_t v, int size, bool pad) {
  char buffer[100];
  return FormatInt64(v, buffer, size, pad);
}
std::string Hex(uint32_t v, int size, bool pad) {
  char buffer[100];
  return FormatHex(v, buffer, size, pad);
}
std::string Real(double v, int size = 80) {
  char buffer[100];
  return FormatReal(v, buffer, size);
}

}  // namespace

TEST(NumberFormat, IntegersAreRightAlignedInTheCallersBuffer) {
  char buffer[20];
  char* p = FormatInt(42, buffer, sizeof buffer, false);
  // The terminator takes index 19 and the two digits 17 and 18, so the result starts at buffer +
  // 17, not at the buffer itself.
  EXPECT_EQ(p, buffer + 17);
  EXPECT_STREQ(p, "42");
  EXPECT_EQ(buffer[19], '\0');

  struct Case {
    int64_t value;
    int size;
    bool pad;
    const char* expected;
  } cases[] = {
      {7, 6, true, "00007"},
      {123, 3, false, "23"},  // only the lowest digits fit
      {0, 20, false, "0"},
      {-5, 20, false, "-5"},
      {-2147483647 - 1, 20, false, "-2147483648"},
      {2147483647, 24, false, "2147483647"},
      {0, 6, true, "00000"},
      {99999, 6, true, "99999"},
      {1, 1, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Int(static_cast<int32_t>(c.value), c.size, c.pad), c.expected) << c.value;
}

TEST(NumberFormat, SixtyFourBitIntegersAndCrossReferenceOffsets) {
  // Size 11 leaves ten digits, the width of an offset in a PDF cross-reference table.
  EXPECT_EQ(Int64(17, 11, true), "0000000017");
  EXPECT_EQ(Int64(1234567890, 11, true), "1234567890");
  EXPECT_EQ(Int64(12345678901LL, 24, false), "12345678901");
  // This value has no positive counterpart in 64 bits, so plain negation before taking digits
  // would overflow.
  EXPECT_EQ(Int64(INT64_MIN, 24, false), "-9223372036854775808");
  EXPECT_EQ(Int64(-3, 24, false), "-3");
}

TEST(NumberFormat, HexIsUpperCase) {
  EXPECT_EQ(Hex(255, 9, false), "FF");
  EXPECT_EQ(Hex(255, 9, true), "000000FF");
  EXPECT_EQ(Hex(0xDEADBEEF, 9, false), "DEADBEEF");
  EXPECT_EQ(Hex(0, 9, false), "0");
  EXPECT_EQ(Hex(0x12345, 4, false), "345");
}

TEST(NumberFormat, RealsRoundHalfUpToThreeDecimals) {
  // Trailing zeros and a bare point are dropped, and rounding can carry into the whole part:
  // 0.9996 gives 1. The sign survives rounding to zero, hence "-0".
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {0.0004, "0"},       {100, "100"},           {3.10, "3.1"},    {2.1256, "2.126"},
      {1.0, "1"},          {0.5, "0.5"},           {-1.25, "-1.25"}, {-0.0001, "-0"},
      {0.0005, "0.001"},   {0.1, "0.1"},           {612, "612"},     {0.999, "0.999"},
      {0.9996, "1"},       {-595.276, "-595.276"}, {1e6, "1000000"}, {0.05, "0.05"},
      {12.3456, "12.346"},
  };
  for (const Case& c : cases) EXPECT_EQ(Real(c.value), c.expected) << c.value;
}

TEST(NumberFormat, RealInATinyBufferKeepsItsLowestCharacters) {
  // The full text "123.5" needs six bytes; with four, the last three characters and the terminator
  // remain.
  EXPECT_EQ(Real(123.5, 4), "3.5");
  EXPECT_EQ(Real(1.5, 1), "");
}

TEST(NumberParse, IntegersAreLenient) {
  // A minus between digits still negates the whole number, so "4-2" is -42. A blank ends the
  // number after 12 but not after a leading 0.
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"  -42abc", -42}, {"4-2", -42}, {"", 0},    {"abc", 0}, {"0 7", 7},
      {"12 3", 12},      {"+5", 0},    {"007", 7}, {"-", 0},   {"15\n", 15},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(ParseInt(nullptr), 0);
  EXPECT_EQ(ParseInt64("12345678901"), 12345678901LL);
  EXPECT_EQ(ParseInt64(" -9000000000 R"), -9000000000LL);
}

TEST(NumberParse, Reals) {
  // Unlike in ParseInt, a blank between digits is skipped, so "1 000.5" is 1000.5.
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"1.25", 1.25}, {" - 2.5", -2.5}, {"3.", 3}, {".5", 0.5},         {"1 000.5", 1000.5},
      {"abc", 0},     {"", 0},          {"7]", 7}, {"-0.125x", -0.125}, {"12", 12},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseReal(c.text), c.expected) << c.text;
  EXPECT_EQ(ParseReal(nullptr), 0);
}

TEST(NumberParse, HexDigitsAdvanceTheCursorPastTheStopCharacter) {
  // In "1aF z" three digits and the blank are consumed, 4 in all. "ff" consumes just 2, because
  // the cursor must not step over the terminating zero.
  struct Case {
    const char* text;
    uint32_t value;
    int consumed;
  } cases[] = {
      {"1aF z", 0x1AF, 4}, {"ff", 0xFF, 2}, {"g1", 0, 1}, {"", 0, 0}, {"00C8>", 200, 5},
  };
  for (const Case& c : cases) {
    const char* cursor = c.text;
    EXPECT_EQ(ParseHexDigits(&cursor), c.value) << c.text;
    EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
  }
}
