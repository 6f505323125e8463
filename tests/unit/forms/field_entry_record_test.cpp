// The compact form of a field entry: where its text lies and its flags are
// packed in one word, what it holds itself is a number in the store's list
// of digests, and the layout of its text sits before the text in the file.
// Entries set aside read back and write as they were, their digests come
// back in any order, and an entry whose text does not fit the packing
// stays in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/forms/field_digest_list.h"
#include "pdf/forms/field_holder.h"
#include "pdf/forms/field_store.h"
#include "pdf/forms/value_text.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/token_writer.h"
#include "support/test_support.h"
#include "unit/forms/field_test_values.h"

namespace {

using forms_test::Identity;
using forms_test::Ref;
using forms_test::TextOf;

FieldDigest::Value DigestFor(uint32_t seed) {
  FieldDigest::Value digest{};
  for (size_t i = 0; i < digest.size(); ++i)
    digest[i] = static_cast<unsigned char>((seed * 2654435761u) >> (i % 4 * 8)) ^
                static_cast<unsigned char>(i);
  return digest;
}

TEST(FieldDigestList, DigestsReadBackUnderTheirNumbersAcrossBlocks) {
  struct Case {
    const char* what;
    size_t count;
  };
  const Case cases[] = {
      {"none", 0},
      {"one", 1},
      {"a block exactly", FieldDigestList::kBlock},
      {"one past a block", FieldDigestList::kBlock + 1},
      {"many blocks", FieldDigestList::kBlock * 5 + 17},
  };
  for (const Case& c : cases) {
    FieldDigestList list;
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < c.count; ++i)
      ids.push_back(list.Add(DigestFor(static_cast<uint32_t>(i))));
    ASSERT_EQ(list.size(), c.count) << c.what;
    // Numbers are handed out in order, and read back from last to first.
    for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(ids[i], i) << c.what;
    for (size_t i = c.count; i-- > 0;)
      ASSERT_EQ(list.At(ids[i]), DigestFor(static_cast<uint32_t>(i))) << c.what << " " << i;
    list.Clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.Add(DigestFor(7)), 0u) << c.what;
  }
}

// Entries, some with a digest, set aside and read back in another order:
// each keeps its own text, facts and digest; the ones without a digest have
// none.
TEST(FieldEntryRecord, EntriesSetAsideKeepTheirTextFactsAndDigests) {
  struct Case {
    const char* what;
    std::string text;
    bool named;
  };
  const Case cases[] = {
      {"a named kid", "<< /Parent " + Ref(7) + " /T (street) /V (Main 1) /FT /Tx >>", true},
      {"a widget", "<< /Type /Annot /Subtype /Widget /Parent " + Ref(9) + " /AS /Off >>", false},
      {"a field with kids", "<< /T (addr) /Kids [" + Ref(3) + " " + Ref(4) + "] >>", true},
      {"a parent given as a number", "<< /Parent 12 /T (odd) >>", true},
      {"a long name", "<< /Parent " + Ref(8) + " /T (" + std::string(5000, 'n') + ") >>", true},
  };
  FieldStore store;
  std::vector<std::unique_ptr<FieldHolder>> entries;
  std::vector<std::string> texts;
  const int rounds = 700;  // past the file's block and the store's live limit
  for (int round = 0; round < rounds; ++round) {
    for (const Case& c : cases) {
      const int number = TokenWriter::kTagged + 100 + static_cast<int>(entries.size());
      entries.push_back(std::make_unique<FieldHolder>(test_support::ParseValue(c.text), number, 1));
      texts.push_back(TextOf(entries.back()->held()));
      if (c.named) store.KeepDigest(*entries.back(), DigestFor(static_cast<uint32_t>(number)));
      ASSERT_TRUE(store.SetAside(*entries.back())) << c.what;
    }
  }
  const size_t count = entries.size();
  for (size_t step = 0; step < count; ++step) {
    // Every seventh entry, wrapping around: far apart in the file.
    const size_t i = step * 7 % count;
    const Case& c = cases[i % std::size(cases)];
    FieldHolder& entry = *entries[i];
    const FieldDigest::Value* digest = store.DigestOf(entry);
    ASSERT_EQ(digest != nullptr, c.named) << c.what;
    if (digest) {
      EXPECT_EQ(*digest, DigestFor(static_cast<uint32_t>(entry.objNum))) << c.what;
    }
    EXPECT_EQ(entry.HasName(), c.text.find("/T (") != std::string::npos) << c.what << " " << i;
    ASSERT_EQ(TextOf(entry.Dict()), texts[i]) << c.what << " " << i;
    store.Trim();
  }
}

// A text past what the entry's word can say where it lies stays in
// memory, whole, and is written from there.
TEST(FieldEntryRecord, ATextTooLongForTheRecordStaysInMemory) {
  FieldStore store;
  const std::string value(9 * 1024 * 1024, 'v');
  auto entry = std::make_unique<FieldHolder>(
      test_support::ParseValue("<< /Parent " + Ref(7) + " /T (big) /V (" + value + ") >>"),
      TokenWriter::kTagged + 50, 1);
  auto small = std::make_unique<FieldHolder>(
      test_support::ParseValue("<< /Parent " + Ref(7) + " /T (small) >>"),
      TokenWriter::kTagged + 51, 1);
  EXPECT_FALSE(store.SetAside(*entry));
  EXPECT_FALSE(entry->setAside());
  ASSERT_NE(entry->held(), nullptr);
  // The raw text, with its parentheses.
  EXPECT_EQ(entry->held()->Get("/V")->text.length(), static_cast<int>(value.size() + 2));
  // The next entry is set aside as usual.
  ASSERT_TRUE(store.SetAside(*small));
  EXPECT_EQ(small->RawName(), "(small)");
  const std::string wanted =
      TextOf(test_support::ParseValue("<< /Parent " + Ref(7) + " /T (small) >>").get());
  EXPECT_EQ(TextOf(small->Dict()), wanted);
}

// The parent the text names is kept in the file: an entry whose text names
// it by reference is written from the text whatever its parent is now, one
// whose text names none only while it has none.
TEST(FieldEntryRecord, TheTextsParentDecidesWhetherItCanBeWrittenAsItStands) {
  struct Case {
    const char* what;
    std::string text;
    int parent;  // set meanwhile, 0 for none
    bool writable;
  };
  const Case cases[] = {
      {"a reference kept", "<< /Parent " + Ref(7) + " /T (a) >>", TokenWriter::kTagged + 7, true},
      {"a reference changed", "<< /Parent " + Ref(7) + " /T (a) >>", TokenWriter::kTagged + 8,
       true},
      {"no parent", "<< /T (a) >>", 0, true},
      {"a parent given as a number", "<< /Parent 12 /T (a) >>", 0, true},
      {"a number, then a parent", "<< /Parent 12 /T (a) >>", TokenWriter::kTagged + 9, false},
  };
  for (const Case& c : cases) {
    FieldStore store;
    auto entry = std::make_unique<FieldHolder>(test_support::ParseValue(c.text),
                                               TokenWriter::kTagged + 60, 1);
    ASSERT_TRUE(store.SetAside(*entry)) << c.what;
    entry->facts.parent = c.parent;
    EXPECT_EQ(store.CanWrite(*entry), c.writable) << c.what;
    if (!c.writable) continue;
    std::string written;
    Identity identity;
    TextWriter out(written, identity);
    ASSERT_TRUE(store.WriteText(*entry, out)) << c.what;
    const std::string expected = c.parent > 0
                                     ? "/Parent " + std::to_string(c.parent % TokenWriter::kTagged)
                                     : std::string("/T (a)");
    EXPECT_NE(written.find(expected), std::string::npos) << c.what << ": " << written;
  }
}

}  // namespace
