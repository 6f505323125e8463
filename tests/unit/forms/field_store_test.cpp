// Setting field dictionaries aside and reading them back: the tree read
// back writes the same text, the facts stand in for it meanwhile, and a
// parent changed meanwhile reaches /Parent.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "pdf/forms/field_store.h"
#include "pdf/forms/form_merge.h"
#include "pdf/forms/value_text.h"
#include "unit/forms/field_test_values.h"
#include "unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

// A field dictionary whose references are output numbers, as the merge
// files them.
std::unique_ptr<FieldHolder> Entry(const std::string& text, int number) {
  return std::make_unique<FieldHolder>(ParseValue(text), number, 1);
}

std::string Tagged(int number) {
  return std::to_string(TokenWriter::kTagged + number) + " 0 R";
}

std::string Widget(int i) {
  return "<< /Type /Annot /Subtype /Widget /Parent " + Tagged(7) + " /T (w" + std::to_string(i) +
         ") /V (value \\(" + std::to_string(i) + "\\)) /Rect [0 0.5 10 " + std::to_string(i) +
         "] /AP << /N " + Tagged(100 + i) + " >> /F 4 >>";
}

TEST(FieldStore, ReadsBackTheSameTreeAndKeepsItsFactsMeanwhile) {
  FieldStore store;
  auto entry = Entry("<< /FT /Btn /Parent " + Tagged(12) + " /T <feff0041> /Kids [" + Tagged(3) +
                         " " + Tagged(4) + "] /V /Off /Opt [(a) (b)] /MK << /CA (4) >> >>",
                     TokenWriter::kTagged + 20);
  const std::string before = TextOf(entry->held());
  ASSERT_TRUE(store.SetAside(*entry));
  EXPECT_TRUE(entry->setAside());
  EXPECT_EQ(entry->held(), nullptr);
  EXPECT_TRUE(entry->facts.hasParent);
  EXPECT_EQ(entry->facts.parent, TokenWriter::kTagged + 12);
  EXPECT_TRUE(entry->facts.hasName);
  EXPECT_EQ(entry->RawName(), "<feff0041>");
  EXPECT_TRUE(entry->facts.hasKids);
  EXPECT_TRUE(entry->facts.hasValue);
  EXPECT_EQ(entry->Name().view(), Entry("<< /T <feff0041> >>", 1)->Name().view());
  ASSERT_NE(entry->Dict(), nullptr);
  EXPECT_FALSE(entry->setAside());
  EXPECT_EQ(TextOf(entry->Dict()), before);
  EXPECT_EQ(entry->Dict()->Get(kParent)->number, TokenWriter::kTagged + 12);
}

TEST(FieldStore, AParentChangedMeanwhileTakesTheSamePlace) {
  FieldStore store;
  auto entry = Entry(Widget(1), TokenWriter::kTagged + 30);
  auto expected = Entry(Widget(1), TokenWriter::kTagged + 30);
  expected->held()->SetEntry(kParent, PdfValue::MakeReference(TokenWriter::kTagged + 99));
  ASSERT_TRUE(store.SetAside(*entry));
  entry->facts.parent = TokenWriter::kTagged + 99;
  EXPECT_EQ(TextOf(entry->Dict()), TextOf(expected->held()));
}

// Written from its text, without being read back: the bytes of its
// dictionary written at the start of a line, the parent changed meanwhile
// among them.
TEST(FieldStore, WritesAnEntrySetAsideAsItsDictionaryWouldBeWritten) {
  const std::string longName(90, 'x');
  for (const std::string& text :
       {Widget(2), "<< /Parent " + Tagged(7) + " /T (" + longName + ") /Rect [1 2 3 4] >>",
        std::string("<< /T (top) /Kids [") + Tagged(1) + "] >>"}) {
    for (int parent : {7, 1234567}) {
      FieldStore store;
      auto entry = Entry(text, TokenWriter::kTagged + 40);
      auto expected = Entry(text, TokenWriter::kTagged + 40);
      ASSERT_TRUE(store.SetAside(*entry));
      if (entry->facts.hasParent) {
        entry->facts.parent = TokenWriter::kTagged + parent;
        expected->held()->SetEntry(kParent, PdfValue::MakeReference(TokenWriter::kTagged + parent));
      }
      ASSERT_TRUE(store.CanWrite(*entry));
      std::string written;
      Identity identity;
      TextWriter out(written, identity);
      ASSERT_TRUE(store.WriteText(*entry, out));
      EXPECT_TRUE(entry->setAside());
      std::string want;
      TextWriter reference(want, identity);
      reference.WriteValue(expected->held(), 0);
      EXPECT_EQ(written, want) << text;
      EXPECT_EQ(out.column, reference.column);
    }
  }
}

TEST(FieldStore, KeepsInMemoryWhatWouldReadBackOtherwise) {
  FieldStore store;
  // A reference that is still a source number would come back as an
  // output number.
  auto entry = std::make_unique<FieldHolder>(ParseValue("<< /Parent 5 0 R /T (a) >>"), 1, 1);
  EXPECT_FALSE(store.SetAside(*entry));
  EXPECT_FALSE(entry->setAside());
  ASSERT_NE(entry->held(), nullptr);
  EXPECT_EQ(entry->held()->Get(kParent)->number, 5);
}

// Many entries: the file is written in blocks, entries read back are set
// aside again past the limit, and each reads back as it was.
void CheckMany(FieldStore& store, int count) {
  std::vector<std::unique_ptr<FieldHolder>> entries;
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    entries.push_back(Entry(Widget(i), TokenWriter::kTagged + 1000 + i));
    texts.push_back(TextOf(entries.back()->held()));
    ASSERT_TRUE(store.SetAside(*entries.back()));
  }
  EXPECT_GT(store.size(), 64 * 1024);
  for (int i = 0; i < count; ++i) ASSERT_EQ(TextOf(entries[i]->Dict()), texts[i]) << i;
  store.Trim();
  for (const auto& entry : entries) EXPECT_TRUE(entry->setAside());
  for (int i = count - 1; i >= 0; --i) ASSERT_EQ(TextOf(entries[i]->Dict()), texts[i]) << i;
  // An entry freed while read back is forgotten by the store.
  entries[0].reset();
  store.Trim();
  EXPECT_TRUE(entries[1]->setAside());
}

// Past the limit of entries read back, and past the block the file is
// written in.
int ManyEntries() {
  return static_cast<int>(std::max<size_t>(FieldStore::kLiveLimit * 3, 12288));
}

TEST(FieldStore, ManyEntriesReadBackAsTheyWere) {
  FieldStore store;
  CheckMany(store, ManyEntries());
}

TEST(FieldStore, AFailingTemporaryFileLeavesTheEntriesInMemory) {
  // Writes past a small file size limit fail (the signal ignored, as the
  // limit would otherwise end the process).
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  FieldStore store;
  CheckMany(store, ManyEntries());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
}

}  // namespace
}  // namespace forms_test
