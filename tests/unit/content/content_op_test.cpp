// Content text assembled token by token.
#include "pdf/content/content_op.h"

#include <gtest/gtest.h>

#include <string>

#include "base/dyn_string.h"

namespace {

// The first token gets no blank, nor does "Q" after the newline; "1" and "cm" each follow a token
// and do.
TEST(AppendTokenTest, SeparatesTokensByOneBlankUnlessALineEnded) {
  DynString text;
  AppendToken(text, "q");
  AppendToken(text, "1");
  text.Append("\n");
  AppendToken(text, "Q");
  AppendToken(text, DynString("cm"));
  EXPECT_EQ(std::string(text.view()), "q 1\nQ cm");
}

}  // namespace
