// Passwords given as UTF-8, prepared as each revision takes them.
#include "pdf/security/password_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* label;
  int revision;
  std::string given;
  // The prepared bytes; unused when refused.
  std::string prepared;
  bool refused = false;
};

TEST(PasswordText, EachRevisionGetsItsForm) {
  // Rows up to revision 4 expect single PDFDocEncoding bytes, so the two-byte UTF-8 C3 A4 becomes
  // E4; rows from revision 5 on expect UTF-8 after SASLprep. The soft hyphen row is split into two
  // literals because b is a hexadecimal digit and would otherwise be read as part of the \xAD
  // escape.
  const Case cases[] = {
      {"ASCII stays", 4, "secret 1", "secret 1"},
      {"Latin-1 letters are their bytes", 3, "p\xC3\xA4ss", "p\xE4ss"},
      {"the euro sign and quotes of the upper half", 2, "\xE2\x82\xAC\xE2\x80\x9C", "\xA0\x8D"},
      {"breve and fi ligature", 4, "\xCB\x98\xEF\xAC\x81", "\x18\x93"},
      {"a character PDFDocEncoding lacks", 4, "\xE2\x98\x83", "", true},
      {"a C1 control has no byte", 4, "\xC2\x85", "", true},
      {"a soft hyphen has no byte", 4, "\xC2\xAD", "", true},
      {"malformed UTF-8", 3, "\xC3(", "", true},
      {"an overlong form", 6, "\xC0\xAF", "", true},
      {"a surrogate", 5, "\xED\xA0\x80", "", true},
      {"cut short", 4, "ab\xE2\x82", "", true},
      {"SASLprep keeps plain UTF-8", 6, "p\xC3\xA4ss \xE5\xAF\x86", "p\xC3\xA4ss \xE5\xAF\x86"},
      {"SASLprep maps a no-break space and drops a soft hyphen", 5,
       "a\xC2\xA0\xC2\xAD"
       "b",
       "a b"},
      {"SASLprep normalises to NFKC", 6, "\xEF\xAC\x81", "fi"},
      {"SASLprep refuses a control character", 6, "bell\x07", "", true},
      {"the empty password", 6, "", ""},
      {"from revision 5 the first 127 bytes count", 6, std::string(130, 'a'),
       std::string(127, 'a')},
      {"before it every byte is given", 4, std::string(130, 'a'), std::string(130, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SecretText prepared;
    // The result is null on success and a message on refusal. A refusal must also leave the output
    // empty, even when valid characters came first, as in the row that is cut short after "ab".
    const char* problem = PreparePassword(c.given, c.revision, false, &prepared);
    if (c.refused) {
      EXPECT_NE(problem, nullptr);
      EXPECT_TRUE(prepared.empty());
    } else {
      EXPECT_EQ(problem, nullptr) << problem;
      EXPECT_EQ(prepared.view(), c.prepared);
    }
  }
}

TEST(PasswordText, AStoredPasswordRefusesUnassignedCharacters) {
  // U+0378 has no character in any Unicode version the library knows.
  const std::string unassigned = "a\xCD\xB8";
  SecretText prepared;
  // The flag tells a password being stored from one being tried: SASLprep lets unassigned code
  // points pass in a query but not in a stored string, so the same text is accepted first and
  // refused second.
  EXPECT_EQ(PreparePassword(unassigned, 6, false, &prepared), nullptr);
  EXPECT_NE(PreparePassword(unassigned, 6, true, &prepared), nullptr);
}

TEST(SecretText, CopiesAndMovesKeepTheText) {
  SecretText a("first");
  SecretText b(a);
  SecretText c(std::move(a));
  // Reading the moved-from object is intended: a move must leave no copy of the secret behind in
  // its source.
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b.view(), "first");
  EXPECT_EQ(c.view(), "first");
  b = c;
  // Changing c after the assignment shows that b holds its own copy.
  c.Assign("second");
  EXPECT_EQ(b.view(), "first");
  EXPECT_STREQ(c.c_str(), "second");
  c.Clear();
  // A cleared text still gives a terminated empty string, not a null pointer.
  EXPECT_STREQ(c.c_str(), "");
}

}  // namespace
