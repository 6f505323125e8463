// The store pools the raw names of the entries set aside that have a
// parent, which the merge compares without reading them back; a top-level
// field keeps no name in the pool, and its name, raw or decoded, comes back
// with its dictionary. Either way each entry answers with its own name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/forms/field_holder.h"
#include "pdf/forms/field_store.h"
#include "pdf/syntax/pdf_value.h"
#include "support/test_support.h"
#include "unit/forms/field_test_values.h"

namespace forms_test {
namespace {

TEST(FieldStoreNames, EachEntryAnswersWithItsOwnNamePooledOrNot) {
  struct Case {
    const char* what;
    std::string text;  // %d is the entry's own number
    bool parent;
    std::string raw;  // %d as in text
    std::string name;
    bool emptyName;
  };
  const Case cases[] = {
      {"a kid", "<< /Parent " + Ref(7) + " /T (k%d) >>", true, "(k%d)", "k%d", false},
      {"a widget of a kid", "<< /Parent " + Ref(7) + " /Subtype /Widget /F 4 >>", true, "", "",
       false},
      {"a top-level field", "<< /T (top%d) /Kids [] >>", false, "(top%d)", "top%d", false},
      {"a top-level field named in UTF-16", "<< /T <feff0041> /FT /Tx >>", false, "<feff0041>", "A",
       false},
      {"a top-level field with an empty name", "<< /T () /Kids [] >>", false, "()", "", true},
      {"a top-level field named by a name", "<< /T /N%d >>", false, "/N%d", "", false},
      {"a top-level widget without a name", "<< /Subtype /Widget /FT /Btn >>", false, "", "",
       false},
  };
  auto fill = [](std::string text, int i) {
    for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d"))
      text.replace(at, 2, std::to_string(i));
    return text;
  };
  for (const Case& c : cases) {
    FieldStore store;
    std::vector<std::unique_ptr<FieldHolder>> entries;
    for (int i = 0; i < 300; ++i) {
      entries.push_back(std::make_unique<FieldHolder>(test_support::ParseValue(fill(c.text, i)),
                                                      Tagged(100 + i), 1));
      ASSERT_TRUE(store.SetAside(*entries.back())) << c.what;
    }
    // Read in another order than set aside, every other one twice.
    for (int i = 299; i >= 0; --i) {
      FieldHolder& entry = *entries[static_cast<size_t>(i)];
      for (int pass = 0; pass < 1 + i % 2; ++pass) {
        EXPECT_EQ(entry.facts.namePooled, c.parent && !c.raw.empty() && entry.setAside()) << c.what;
        EXPECT_EQ(std::string(entry.Name().view()), fill(c.name, i)) << c.what << " " << i;
        EXPECT_EQ(std::string(entry.RawName()), fill(c.raw, i)) << c.what << " " << i;
        EXPECT_EQ(entry.HasEmptyName(), c.emptyName) << c.what << " " << i;
        // A kid's name needs no read back, nor the lack of one.
        if (c.parent) {
          EXPECT_TRUE(entry.setAside()) << c.what;
        }
      }
      store.Trim();
    }
  }
}

}  // namespace
}  // namespace forms_test
