// The password options as the scans read them: where each password comes
// from, that an input's belongs to it alone, and the --allow list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/long_options.h"
#include "app/password_source.h"
#include "app/switches.h"

namespace {

// Checks how passwords are read from a file or an environment variable, how the two argument scans
// hand them to inputs, and how the output protection options are validated. Passwords land in a
// SecretText, while the returned optional carries an error message or nothing on success. The
// helper writes in binary mode, so the line ends under test reach the disk unchanged, and it
// truncates, so one file name can serve every case in turn.
std::string TempFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

// Only the line end is cut: the blank after "with blank " is part of the password. An empty first
// line or an empty file gives an empty password, not an error.
TEST(PasswordOptions, AFileGivesItsFirstLineWithoutItsLineEnd) {
  const struct {
    const char* label;
    std::string bytes, password;
  } cases[] = {
      {"LF", "secret\nsecond\n", "secret"},
      {"CR LF", "secret\r\nsecond", "secret"},
      {"no line end", "with blank ", "with blank "},
      {"an empty first line", "\nsecond", ""},
      {"an empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SecretText password;
    EXPECT_EQ(ReadPassword(PasswordFrom::File, TempFile("pw.txt", c.bytes), &password),
              std::nullopt);
    EXPECT_EQ(password.view(), c.password);
  }
  SecretText password;
  std::optional<std::string> wrong =
      ReadPassword(PasswordFrom::File, ::testing::TempDir() + "no-such-file", &password);
  ASSERT_TRUE(wrong);
  // The message quotes the path and then gives the system's reason, so the closing quote is part
  // of the match.
  EXPECT_NE(wrong->find("no-such-file\": No such file or directory"), std::string::npos);
}

TEST(PasswordOptions, AVariableGivesItsValueAndAnUnsetOneIsAnError) {
  ::setenv("MERGEPDF_TEST_PASSWORD", "from env", 1);
  SecretText password;
  EXPECT_EQ(ReadPassword(PasswordFrom::Environment, "MERGEPDF_TEST_PASSWORD", &password),
            std::nullopt);
  EXPECT_EQ(password.view(), "from env");
  ::unsetenv("MERGEPDF_TEST_PASSWORD");
  // With the variable removed the same call must return a message, which keeps an unset variable
  // apart from one that is set but empty.
  std::optional<std::string> wrong =
      ReadPassword(PasswordFrom::Environment, "MERGEPDF_TEST_PASSWORD", &password);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(*wrong, "the environment variable \"MERGEPDF_TEST_PASSWORD\" is not set");
}

TEST(PasswordOptions, AnInputsPasswordIsForThatInputOnly) {
  const std::vector<std::string> args = {"--encrypt",
                                         "--user-password=u",
                                         "--password=first",
                                         "a.pdf",
                                         "b.pdf",
                                         "--password=",
                                         "c.pdf",
                                         "out.pdf"};
  RunSettings settings;
  int pos = ScanGlobalSwitches(args, settings);
  EXPECT_TRUE(settings.EncryptOutput);
  EXPECT_EQ(settings.UserPassword.view(), "u");
  EXPECT_TRUE(settings.OwnerPassword.empty());
  std::vector<std::optional<std::string>> seen;
  // From position 3 the scan finds a.pdf, from 4 b.pdf, from 5 it reads "--password=" and stops at
  // c.pdf, and from 7 only the output name is left. Nothing here clears InputPassword between
  // rounds, so b.pdf has none only because the scan itself drops the one given for a.pdf.
  while (true) {
    const int at = ScanInputOptions(args, pos, settings, nullptr);
    if (at == kNoMoreInputs) break;
    seen.push_back(settings.InputPassword
                       ? std::optional<std::string>(settings.InputPassword->view())
                       : std::nullopt);
    pos = at + 1;
  }
  // The empty password given for c is a password all the same.
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"first", std::nullopt, ""}));
}

// An empty string means that no bad value was found. The whole list is looked at before deciding:
// "--allow=none" passes even though "--encrypt" comes after it.
TEST(PasswordOptions, OutputProtectionNeedsEncrypt) {
  EXPECT_EQ(FindBadOptionValue({"--allow=none", "a.pdf", "out.pdf"}), NeedsEncryptMessage());
  EXPECT_EQ(FindBadOptionValue({"--owner-password=o", "a.pdf", "out.pdf"}), NeedsEncryptMessage());
  EXPECT_EQ(FindBadOptionValue({"--allow=none", "--encrypt", "a.pdf", "out.pdf"}), "");
  // An input's password needs none: it opens that input.
  EXPECT_EQ(FindBadOptionValue({"--password=p", "a.pdf", "out.pdf"}), "");
}

// The bits of the listed names are joined with OR, so "none" adds nothing and "none,copy" equals
// "copy". The optional separates a valid list that grants nothing, 0, from a rejected one. Names
// are case-sensitive, and one unknown or empty item, such as the one after the comma in "print,",
// rejects the whole list.
TEST(PasswordOptions, AllowListsGrantTheirBits) {
  namespace bits = permission_bits;
  const struct {
    const char* list;
    std::optional<unsigned> granted;
  } cases[] = {
      {"all", bits::kAll},
      {"none", 0u},
      {"print", bits::kPrint | bits::kPrintHigh},
      {"print-low", bits::kPrint},
      {"copy,modify", bits::kCopy | bits::kModify},
      {"accessibility,annotate,form,assemble",
       bits::kAccessibility | bits::kAnnotate | bits::kForm | bits::kAssemble},
      {"none,copy", bits::kCopy},
      {"", std::nullopt},
      {"print,", std::nullopt},
      {"Print", std::nullopt},
      {"copy,scan", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(ParseAllowList(c.list), c.granted);
  }
}

}  // namespace
