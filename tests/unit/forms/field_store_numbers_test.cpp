// An entry names the store that has it in its care by a small number: the
// stores alive at once each read back their own entries, a number is free
// again once its store goes, and a store past the numbers there are takes
// no entry, whose dictionary and kids then stay as they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/forms/field_holder.h"
#include "pdf/forms/field_store.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/token_writer.h"
#include "unit/forms/field_test_values.h"
#include "unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

std::unique_ptr<FieldHolder> Entry(int store, int i) {
  const std::string text = "<< /Parent " + Ref(1000 + store) + " /T (s" + std::to_string(store) +
                           "e" + std::to_string(i) + ") /Kids [" + Ref(i) + "] >>";
  return std::make_unique<FieldHolder>(test_support::ParseValue(text), Tagged(i), 1);
}

std::vector<int> KidNumbers(const FieldHolder& field) {
  std::vector<int> numbers;
  const PdfValue* kids = field.KidsArray();
  for (const PdfValue* e = kids ? kids->FirstElement() : nullptr; e; e = e->NextSibling())
    numbers.push_back(e->number);
  return numbers;
}

TEST(FieldStoreNumbers, StoresAliveAtOnceReadBackTheirOwnEntries) {
  // Stores and entries come and go in a mixed order, some entries read
  // back and set aside again in between; each store's entries read back as
  // they went in.
  constexpr int kStores = 6;
  constexpr int kEntries = 200;
  std::vector<std::unique_ptr<FieldStore>> stores;
  std::vector<std::vector<std::unique_ptr<FieldHolder>>> entries(kStores);
  for (int s = 0; s < kStores; ++s) {
    stores.push_back(std::make_unique<FieldStore>());
    ASSERT_NE(stores.back()->id(), 0u);
    EXPECT_EQ(FieldStore::ById(stores.back()->id()), stores.back().get());
  }
  for (int i = 0; i < kEntries; ++i) {
    for (int s = 0; s < kStores; ++s) {
      entries[s].push_back(Entry(s, i));
      ASSERT_TRUE(stores[s]->SetAside(*entries[s].back()));
      if (i % 7 == 0) {
        // Read back, an entry in one store's care goes to no other.
        ASSERT_NE(entries[s].back()->Dict(), nullptr);
        EXPECT_FALSE(stores[(s + 1) % kStores]->SetAside(*entries[s].back()));
        EXPECT_FALSE(entries[s].back()->setAside());
        ASSERT_TRUE(stores[s]->SetAside(*entries[s].back()));
      }
    }
  }
  for (int s = kStores - 1; s >= 0; --s) {
    for (int i = 0; i < kEntries; ++i) {
      FieldHolder& entry = *entries[s][i];
      ASSERT_TRUE(entry.setAside());
      EXPECT_EQ(entry.RawName(), "(s" + std::to_string(s) + "e" + std::to_string(i) + ")");
      EXPECT_EQ(entry.ParentNumber(), Tagged(1000 + s));
      ASSERT_NE(entry.Dict(), nullptr);
      EXPECT_EQ(KidNumbers(entry), std::vector<int>{Tagged(i)});
      EXPECT_EQ(entry.Name().view(), "s" + std::to_string(s) + "e" + std::to_string(i));
    }
    entries[s].clear();
    stores[s].reset();
  }
}

TEST(FieldStoreNumbers, ANumberIsFreeAgainOnceItsStoreGoes) {
  auto first = std::make_unique<FieldStore>();
  const uint32_t id = first->id();
  ASSERT_NE(id, 0u);
  first.reset();
  EXPECT_EQ(FieldStore::ById(id), nullptr);
  FieldStore again;
  EXPECT_EQ(again.id(), id);
  EXPECT_EQ(FieldStore::ById(id), &again);
  EXPECT_EQ(FieldStore::ById(0), nullptr);
}

TEST(FieldStoreNumbers, AStorePastTheNumbersKeepsEntriesAsTheyAre) {
  std::vector<std::unique_ptr<FieldStore>> stores;
  while (stores.size() <= FieldStore::kMaxStores && (stores.empty() || stores.back()->id() != 0))
    stores.push_back(std::make_unique<FieldStore>());
  FieldStore& past = *stores.back();
  ASSERT_EQ(past.id(), 0u);
  auto entry = Entry(0, 5);
  EXPECT_FALSE(past.SetAside(*entry));
  EXPECT_FALSE(entry->setAside());
  ASSERT_NE(entry->held(), nullptr);
  // Its kids go into the array at once, each once.
  for (int n : {6, 5, 7, 6}) EXPECT_TRUE(entry->AddKid(Tagged(n), past));
  EXPECT_FALSE(entry->hasKidIndex());
  EXPECT_EQ(KidNumbers(*entry), (std::vector<int>{Tagged(5), Tagged(6), Tagged(7)}));
  // A store with a number takes entries as before.
  auto other = Entry(1, 8);
  EXPECT_TRUE(stores.front()->SetAside(*other));
  ASSERT_NE(other->Dict(), nullptr);
  other.reset();
  entry.reset();
}

}  // namespace
}  // namespace forms_test
