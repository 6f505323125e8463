/*
 * Exercises PdfDict, which maps key names to slot numbers and keeps its entries in the order they
 * were stored. KeySlot turns a name into a slot, SaveAttrVal puts a value there, and EntryAt walks
 * the entries by place. Slots and places are separate numbers with separate capacities: a name
 * keeps its slot after its entry is gone, while places close up. Most tests therefore check the
 * order through Keys and the slots through KeySlot and keyCount.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

// EntryAt returns null past the last entry, which ends the loop; the keys come with their "/" and
// in entry order.
std::vector<std::string> Keys(const PdfDict& d) {
  std::vector<std::string> keys;
  const char* key = nullptr;
  for (int i = 0; d.EntryAt(i, &key); ++i) keys.emplace_back(key);
  return keys;
}

TEST(PdfDict, PredefinedSlotsAndNewKeys) {
  PdfDict d;
  EXPECT_EQ(d.KeySlot("/Kids"), kKids);
  EXPECT_EQ(d.KeySlot("/Kids"), 3);
  EXPECT_EQ(d.KeySlot("/Length"), 0);
  EXPECT_EQ(d.KeySlot("/Prev"), 19);
  EXPECT_EQ(d.keyCount(), 20);
  // Merely asking for an unknown name registers it. Slots 0 to 19 are predefined, so the first new
  // name gets 20, while entryCount stays 0.
  EXPECT_EQ(d.KeySlot("/Rotate"), 20);
  EXPECT_EQ(d.KeySlot("/Annot"), 21);  // a prefix of "/Annots" is a key of its own
  EXPECT_EQ(d.KeySlot("/Rotate"), 20);
  EXPECT_STREQ(d.KeyName(21), "/Annot");
  EXPECT_STREQ(d.KeyName(kFilter), "/Filter");
  EXPECT_EQ(d.KeyName(22), nullptr);
  EXPECT_EQ(d.KeyName(-1), nullptr);
  EXPECT_EQ(d.KeySlot(nullptr), -1);
  EXPECT_EQ(d.slotCapacity(), 30);
  EXPECT_EQ(d.orderCapacity(), 30);
  EXPECT_EQ(d.entryCount(), 0);
}

TEST(PdfDict, StoringAKeyAgainReplacesItsValueInPlace) {
  PdfDict d;
  EXPECT_TRUE(d.SaveAttrVal(kType, PdfValue::MakeName("/Page")));
  EXPECT_TRUE(d.SaveAttrVal(kCount, PdfValue::MakeInteger(3)));
  auto replacement = PdfValue::MakeName("/Pages");
  // The raw pointer is taken before the move so that the test can show that this very object is
  // stored, in the first place and not at the end.
  PdfValue* kept = replacement.get();
  EXPECT_TRUE(d.SaveAttrVal(kType, std::move(replacement)));
  EXPECT_EQ(d.entryCount(), 2);
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/Type", "/Count"}));
  EXPECT_EQ(d.Get(kType), kept);
  int slot = -1;
  EXPECT_EQ(d.EntryAt(0, nullptr, &slot), kept);
  EXPECT_EQ(slot, kType);
  EXPECT_EQ(d.EntryAt(2), nullptr);
}

TEST(PdfDict, RemovingKeepsOrderAndKeySlots) {
  PdfDict d;
  d.SaveAttrVal("/A", PdfValue::MakeInteger(1));
  d.SaveAttrVal("/B", PdfValue::MakeInteger(2));
  d.SaveAttrVal("/C", PdfValue::MakeInteger(3));
  // Only the entry goes. The name "/A" stays registered, so keyCount remains 20 + 3 = 23, and a
  // later store finds slot 20 again but takes a new place at the end.
  d.RemoveEntry(d.KeySlot("/A"));
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/B", "/C"}));
  EXPECT_EQ(d.Lookup("/A"), nullptr);
  EXPECT_EQ(d.keyCount(), 23);
  d.SaveAttrVal("/A", PdfValue::MakeInteger(4));
  EXPECT_EQ(d.KeySlot("/A"), 20);
  EXPECT_EQ(d.keyCount(), 23);
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/B", "/C", "/A"}));
  EXPECT_EQ(d.Lookup("/A")->number, 4);

  d.RemoveByName("/Missing");
  d.RemoveByName(nullptr);
  d.RemoveEntry(kKids);  // no entry there
  d.RemoveByName("/C");
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/B", "/A"}));

  // Entries go but names stay: "/B" still has slot 21 afterwards.
  d.RemoveAll();
  EXPECT_EQ(d.entryCount(), 0);
  EXPECT_EQ(d.Lookup("/B"), nullptr);
  EXPECT_EQ(d.KeySlot("/B"), 21);
  d.SaveAttrVal(kType, PdfValue::MakeName("/X"));
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/Type"}));
}

TEST(PdfDict, TakeEntryHandsTheValueOver) {
  PdfDict d;
  d.SaveAttrVal(kKids, PdfValue::MakeArray());
  d.SaveAttrVal(kCount, PdfValue::MakeInteger(0));
  // The caller now owns the value and the dictionary has no entry for the key, so a second
  // TakeEntry returns null.
  std::unique_ptr<PdfValue> kids = d.TakeEntry(kKids);
  ASSERT_TRUE(kids);
  EXPECT_EQ(kids->kind, ValueKind::Array);
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/Count"}));
  EXPECT_EQ(d.TakeEntry(kKids), nullptr);
}

TEST(PdfDict, LookupByExactKeyOrPlainText) {
  PdfDict d;
  d.SaveAttrVal(kType, PdfValue::MakeName("/Catalog"));
  d.SaveAttrVal("/A#20B", PdfValue::MakeInteger(7));
  d.SaveAttrVal("/Lang", PdfValue::MakeInteger(8));
  EXPECT_TRUE(d.Lookup("/Type")->IsName("/Catalog"));
  EXPECT_TRUE(d.Lookup("Type")->IsName("/Catalog"));
  // Without a leading "/" the argument is compared with the decoded key, so "A B" finds "/A#20B".
  EXPECT_EQ(d.Lookup("A B")->number, 7);
  EXPECT_EQ(d.Lookup("/A#20B")->number, 7);
  EXPECT_EQ(d.Lookup("/A B"), nullptr);  // keys with "/" compare as written
  EXPECT_EQ(d.Lookup("Lang")->number, 8);
  EXPECT_EQ(d.Lookup("/type"), nullptr);
  EXPECT_EQ(d.Lookup("Kids"), nullptr);  // known key without an entry
  EXPECT_EQ(d.Lookup(nullptr), nullptr);
}

TEST(PdfDict, RefusedStoresLeaveTheDictionaryUnchanged) {
  DiagCapture diag;
  PdfDict d;
  d.SaveAttrVal(kType, PdfValue::MakeName("/Page"));
  // The capacity starts at 30, so slot 30 is the first one outside it.
  EXPECT_FALSE(d.SaveAttrVal(30, PdfValue::MakeInteger(1)));
  EXPECT_EQ(diag.text(), "SaveAttrVal: program error \n");
  diag.Clear();
  // Within the capacity but without a key name: nothing could write its key.
  EXPECT_FALSE(d.SaveAttrVal(25, PdfValue::MakeInteger(1)));
  EXPECT_FALSE(d.SaveAttrVal(-1, PdfValue::MakeInteger(1)));
  EXPECT_EQ(diag.text(), "SaveAttrVal: program error \nSaveAttrVal: program error \n");
  // A null value is refused too, so no entry can exist without a value.
  EXPECT_FALSE(d.SaveAttrVal(kCount, nullptr));
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/Type"}));
}

TEST(PdfDict, RenameEntryKeepsThePlace) {
  PdfDict d;
  d.SaveAttrVal("/A", PdfValue::MakeInteger(1));
  d.SaveAttrVal("/B", PdfValue::MakeInteger(2));
  d.SaveAttrVal("/C", PdfValue::MakeInteger(3));

  // The first argument is a place in the entry order, not a slot. Renaming to the name already
  // held succeeds and must not drop the entry as a duplicate of itself.
  EXPECT_TRUE(d.RenameEntry(1, "/B"));
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/A", "/B", "/C"}));

  EXPECT_TRUE(d.RenameEntry(1, "/Kids"));
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/A", "/Kids", "/C"}));
  EXPECT_EQ(d.Get(kKids)->number, 2);
  EXPECT_EQ(d.Lookup("/B"), nullptr);

  EXPECT_FALSE(d.RenameEntry(3, "/X"));
  EXPECT_FALSE(d.RenameEntry(0, nullptr));
}

TEST(PdfDict, RenameOntoAnExistingKeyLeavesOneEntry) {
  PdfDict d;
  d.SaveAttrVal("/A", PdfValue::MakeInteger(1));
  d.SaveAttrVal("/B", PdfValue::MakeInteger(2));
  d.SaveAttrVal("/C", PdfValue::MakeInteger(3));
  // The renamed entry wins and the older "/A" is removed. Place 2 holds the value 3, so the order
  // becomes "/B", "/A" and "/A" reads 3.
  EXPECT_TRUE(d.RenameEntry(2, "/A"));
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/B", "/A"}));
  EXPECT_EQ(d.Lookup("/A")->number, 3);
  EXPECT_EQ(d.Lookup("/C"), nullptr);

  EXPECT_TRUE(d.RenameEntry(0, "/A"));
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"/A"}));
  EXPECT_EQ(d.Lookup("/A")->number, 2);
}

TEST(PdfDict, CapacitiesGrowByTenUpToTheirLimits) {
  DiagCapture diag;
  PdfDict d;
  std::string name;
  // Eleven names on top of the 20 predefined ones make 31, which pushes the slot capacity from 30
  // to 40; 11 entries still fit in the order capacity of 30.
  for (int i = 0; i < 11; ++i) {
    name = "/K" + std::to_string(i);
    ASSERT_TRUE(d.SaveAttrVal(name.c_str(), PdfValue::MakeInteger(i)));
  }
  EXPECT_EQ(d.keyCount(), 31);
  EXPECT_EQ(d.slotCapacity(), 40);
  EXPECT_EQ(d.orderCapacity(), 30);
  // These fill the predefined slots, so 11 + 20 = 31 entries now make the order capacity grow as
  // well.
  for (int i = 0; i < 20; ++i) d.SaveAttrVal(i, PdfValue::MakeInteger(i));
  EXPECT_EQ(d.entryCount(), 31);
  EXPECT_EQ(d.orderCapacity(), 40);

  for (int i = 11; d.entryCount() < 65530; ++i) {
    name = "/K" + std::to_string(i);
    // The assertion also ends the test when a store is refused; otherwise entryCount would stop
    // growing and the loop would not finish.
    ASSERT_TRUE(d.SaveAttrVal(name.c_str(), PdfValue::MakeInteger(i))) << i;
  }
  EXPECT_EQ(d.orderCapacity(), 65530);
  EXPECT_TRUE(diag.text().empty());
  // The entry is refused, but its name has already been registered: it takes slot 65530, as
  // checked below.
  EXPECT_FALSE(d.SaveAttrVal("/OneTooMany", PdfValue::MakeInteger(0)));
  EXPECT_EQ(diag.text(), "SaveAttrVal: too many entries\n");
  EXPECT_EQ(d.entryCount(), 65530);
  // Replacing a value needs no new entry.
  EXPECT_TRUE(d.SaveAttrVal("/K5", PdfValue::MakeInteger(-5)));
  EXPECT_EQ(d.Lookup("/K5")->number, -5);
  EXPECT_EQ(d.Lookup("K7")->number, 7);

  // Key names run out at 65535, the width of a slot number.
  diag.Clear();
  // There are 65531 names at this point, so "/Extra0" to "/Extra3" take slots 65531 to 65534. The
  // last growth step is cut from ten to five to end at 65535.
  for (int i = 0; d.keyCount() < 65535; ++i) {
    name = "/Extra" + std::to_string(i);
    ASSERT_GE(d.KeySlot(name.c_str()), 0);
  }
  EXPECT_EQ(d.KeySlot("/Last"), -1);
  EXPECT_EQ(diag.text(), "KeySlot: too many keys\n");
  EXPECT_EQ(d.KeySlot("/OneTooMany"), 65530);
  EXPECT_EQ(d.KeySlot("/Extra0"), 65531);
  EXPECT_STREQ(d.KeyName(65534), "/Extra3");
  EXPECT_EQ(d.slotCapacity(), 65535);
}

}  // namespace
