// The version an input declares, from its header and its catalog.
#include "pdf/document/document_version.h"

#include <gtest/gtest.h>

#include "pdf/syntax/pdf_value.h"
#include "support/test_support.h"

namespace {

TEST(DocumentVersion, HigherOfHeaderAndCatalog) {
  struct Case {
    const char* header;
    const char* catalog;  // null: no /Version
    int expected;
  } cases[] = {
      {"1.4", nullptr, 14},
      {"2.0", nullptr, 20},
      {"1.4", "/1.7", 17},
      // The catalog only ever raises the version.
      {"1.6", "/1.5", 16},
      {"1.3", "/2.0", 20},
      // What is no version counts for nothing, on either side.
      {"9.9", "/1.5", 15},
      {"1.5", "/9.9", 15},
      {"1.5", "/1.x", 15},
      {"1.5", "(1.7)", 15},
      {"1.5", "17", 15},
      {"", "/1.6", 16},
      {"x.y", nullptr, 0},
      {"1.", nullptr, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PdfValue> declared = c.catalog ? test_support::ParseValue(c.catalog) : nullptr;
    EXPECT_EQ(EffectiveVersion(c.header, declared.get()), c.expected)
        << c.header << " " << (c.catalog ? c.catalog : "-");
  }
}

TEST(DocumentVersion, TenthsOfTheVersionsThereAre) {
  EXPECT_EQ(VersionTenths("1.0"), 10);
  EXPECT_EQ(VersionTenths("1.7"), 17);
  EXPECT_EQ(VersionTenths("2.0"), 20);
  EXPECT_EQ(VersionTenths("1.8"), 0);
  EXPECT_EQ(VersionTenths("2.1"), 0);
  EXPECT_EQ(VersionTenths("1.10"), 0);
}

}  // namespace
