// Decoding hexadecimal data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/filters/ascii_hex_filter.h"
#include "unit/filters/filter_bytes.h"

using filter_test::Bytes;
using filter_test::Text;

TEST(ASCIIHexDecode, Cases) {
  struct Case {
    const char* in;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"48656C6c6F>", "Hello"},
      {"4 8\n65\t6C 6c\r6F", "Hello"},  // white space anywhere, no ">" needed
      {"414>4243", "A@"},               // odd final digit completed with 0, ">" ends
      {"G1zz", "\xf1\xff"},             // any other character is the digit F
      {">41", ""},
  };
  for (const Case& c : cases) {
    std::string in = c.in;
    DynString out("");
    EXPECT_EQ(DecodeASCIIHex(Bytes(in), static_cast<int>(in.size()), out), DecodeStatus::kOk)
        << c.in;
    EXPECT_EQ(Text(out), c.expected) << c.in;
  }
}
