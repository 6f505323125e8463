// Values nested far deeper than any stack and chains of objects, built to
// make the reader and the copy recurse without end: each must merge to a
// sound output without overflowing the stack. Under the sanitizer build
// these also show any read out of bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/robust_fixture.h"

namespace {

using robust::Frame;
using robust::HostileCase;
using robust::Repeat;
using test_support::PdfBuilder;

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      {"arrays nested 100000 deep",
       [] { return Frame("/X " + Repeat("[", 100000) + Repeat("]", 100000), ""); }},
      {"dictionaries nested 50000 deep",
       [] { return Frame("/X " + Repeat("<< /A ", 50000) + Repeat(">> ", 50000), ""); }},
      {"strings nested 100000 deep",
       [] { return Frame("/X " + Repeat("(", 100000) + Repeat(")", 100000), ""); }},
      {"array of 150000 elements", [] { return Frame("/X [" + Repeat("1 ", 150000) + "]", ""); }},
      {"chain of 5000 objects through one key",
       [] {
         return Frame("/Resources 10 0 R", "", [](PdfBuilder& pdf) {
           for (int i = 0; i < 5000; ++i)
             pdf.Object(10 + i, i < 4999 ? "<< /X " + std::to_string(11 + i) + " 0 R >>" : "<< >>");
         });
       },
       false},
  };
  return cases;
}

TEST(HostileInput, EndsWithASoundOutput) {
  robust::ExpectSoundMerges(Cases());
}

}  // namespace
