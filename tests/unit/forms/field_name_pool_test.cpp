// The pool of field names: every equal text gets one number and reads back
// as it was put in, across the table's growth and whatever the hash makes
// collide.
#include "pdf/forms/field_name_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t OneHash(std::string_view /*text*/) {
  return 7;
}

uint32_t FirstByteHash(std::string_view text) {
  return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

struct PoolCase {
  const char* what;
  FieldNamePool::Hash hash;
  int names;
};

TEST(FieldNamePool, EqualTextsShareANumberAndReadBack) {
  const PoolCase cases[] = {
      {"the default hash", &FieldNamePool::DefaultHash, 5000},
      {"every text on one hash", &OneHash, 300},
      {"texts sharing their first byte's hash", &FirstByteHash, 3000},
  };
  for (const PoolCase& c : cases) {
    FieldNamePool pool(c.hash);
    std::vector<std::string> texts;
    // Empty, binary and escaped texts among plain ones, as /T comes raw.
    texts.push_back("");
    texts.push_back(std::string("a\0b", 3));
    texts.push_back("<feff0041>");
    for (int i = 0; i < c.names; ++i) texts.push_back("name_p" + std::to_string(i) + "r1");
    std::vector<uint32_t> ids;
    for (const std::string& text : texts) ids.push_back(pool.Intern(text));
    ASSERT_EQ(pool.size(), texts.size()) << c.what;
    for (size_t i = 0; i < texts.size(); ++i) {
      // In the order they came, and again the same number.
      EXPECT_EQ(ids[i], i) << c.what;
      EXPECT_EQ(pool.Text(ids[i]), texts[i]) << c.what << ": " << texts[i];
      EXPECT_EQ(pool.Intern(texts[i]), ids[i]) << c.what << ": " << texts[i];
    }
    EXPECT_EQ(pool.size(), texts.size()) << c.what << ": a text met again is not added";
    EXPECT_EQ(pool.Text(static_cast<uint32_t>(texts.size())), "") << c.what;
    pool.Clear();
    EXPECT_EQ(pool.size(), 0u) << c.what;
    EXPECT_EQ(pool.Intern("again"), 0u) << c.what;
    EXPECT_EQ(pool.Text(0), "again") << c.what;
  }
}

TEST(FieldNamePool, TextsThatDifferOnlyPastAPrefixStayApart) {
  FieldNamePool pool(&OneHash);
  const uint32_t a = pool.Intern("street");
  const uint32_t b = pool.Intern("streets");
  const uint32_t c = pool.Intern("stree");
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(b, c);
  EXPECT_EQ(pool.Text(a), "street");
  EXPECT_EQ(pool.Text(b), "streets");
  EXPECT_EQ(pool.Text(c), "stree");
}

}  // namespace
