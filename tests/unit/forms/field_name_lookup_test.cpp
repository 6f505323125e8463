// Looking a name up in the pool without adding it: the form's taken names
// are a pool, asked whether a name is taken before a rename picks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/forms/field_name_pool.h"

namespace {

uint32_t OneHash(std::string_view /*text*/) {
  return 3;
}

TEST(FieldNameLookup, ANameIsFoundOnceAddedAndNeverAddedByTheLookup) {
  struct Case {
    const char* what;
    FieldNamePool::Hash hash;
    int names;
  };
  const Case cases[] = {
      {"the default hash, past many growths", &FieldNamePool::DefaultHash, 20000},
      {"every name on one hash", &OneHash, 200},
  };
  for (const Case& c : cases) {
    FieldNamePool pool(c.hash);
    EXPECT_FALSE(pool.Contains("")) << c.what;
    EXPECT_FALSE(pool.Contains("name")) << c.what;
    std::vector<std::string> names;
    for (int i = 0; i < c.names; ++i) names.push_back("addr_p" + std::to_string(i) + "#2");
    for (size_t i = 0; i < names.size(); i += 2) pool.Intern(names[i]);
    const size_t added = pool.size();
    for (size_t i = 0; i < names.size(); ++i)
      ASSERT_EQ(pool.Contains(names[i]), i % 2 == 0) << c.what << " " << names[i];
    // A prefix, a longer text and the empty text of a taken name are not it.
    EXPECT_FALSE(pool.Contains("addr_p0#")) << c.what;
    EXPECT_FALSE(pool.Contains("addr_p0#22")) << c.what;
    EXPECT_FALSE(pool.Contains("")) << c.what;
    EXPECT_EQ(pool.size(), added) << c.what;
    pool.Intern("");
    EXPECT_TRUE(pool.Contains("")) << c.what;
  }
}

}  // namespace
