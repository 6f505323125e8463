// Decoding ASCII base-85 data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/filters/ascii85_filter.h"
#include "unit/filters/filter_bytes.h"

using filter_test::Bytes;
using filter_test::Text;

TEST(ASCII85Decode, Cases) {
  struct Case {
    const char* in;
    DecodeStatus status;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"87cURD]j7BEbo80~>", DecodeStatus::kOk, "Hello world!"},
      {"87cUR\n D]j7B\r\tEbo80~>", DecodeStatus::kOk, "Hello world!"},
      {"87cURDZ~>", DecodeStatus::kOk, "Hello"},  // final group of 2 digits
      {"z@:E^~>", DecodeStatus::kOk, std::string(4, '\0') + "abc"},
      {"87cURDZ", DecodeStatus::kOk, "Hello"},            // end of input ends the data
      {"87cURDZ~>87cUR", DecodeStatus::kOk, "Hello"},     // nothing after "~>" counts
      {"87cUR@~>", DecodeStatus::kOk, "Hell"},            // a lone final digit yields nothing
      {"87czUR", DecodeStatus::kCorrupt, "He"},           // "z" inside a group stops
      {"87cURD]j7v", DecodeStatus::kCorrupt, "Hello w"},  // above "u": stop, keep the partial
      {"87cUR~x", DecodeStatus::kCorrupt, "Hell"},        // "~" not followed by ">"
      {"", DecodeStatus::kOk, ""},
  };
  for (const Case& c : cases) {
    std::string in = c.in;
    DynString out;
    EXPECT_EQ(DecodeASCII85(Bytes(in), static_cast<int>(in.size()), out), c.status) << c.in;
    EXPECT_EQ(Text(out), c.expected) << c.in;
  }
}
