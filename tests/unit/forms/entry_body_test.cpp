// An entry's body holds either its dictionary or the place of its text in
// one word: a place reads back as it was written up to the limits of its
// bits, a dictionary comes back the same object, and each switch frees
// what was held (the sanitizer build sees a leak or a double free).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "pdf/forms/entry_body.h"
#include "pdf/syntax/pdf_value.h"

namespace {

TEST(EntryBody, PlacesReadBackUpToTheLimitsOfTheirBits) {
  struct Case {
    const char* what;
    uint64_t offset;
    uint64_t length;
  };
  const Case cases[] = {
      {"the start", 0, 0},
      {"a short text", 1, 17},
      {"an odd offset", 12345677, 2049},
      {"the longest text", 64, EntryBody::kMaxLength},
      {"the last offset", EntryBody::kMaxOffset, 1},
      {"both at their limits", EntryBody::kMaxOffset, EntryBody::kMaxLength},
      {"past 32 bits", (uint64_t{1} << 32) + 3, 4096},
  };
  for (const Case& c : cases) {
    EntryBody body(PdfValue::MakeDictionary());
    body.Place(c.offset, c.length);
    EXPECT_TRUE(body.placed()) << c.what;
    EXPECT_EQ(body.held(), nullptr) << c.what;
    EXPECT_EQ(body.Take(), nullptr) << c.what;
    EXPECT_EQ(body.offset(), c.offset) << c.what;
    EXPECT_EQ(body.length(), c.length) << c.what;
  }
}

TEST(EntryBody, ADictionaryHeldComesBackAndEachSwitchFreesWhatWasHeld) {
  EntryBody body;
  EXPECT_FALSE(body.placed());
  EXPECT_EQ(body.held(), nullptr);
  EXPECT_EQ(body.Take(), nullptr);

  auto dict = PdfValue::MakeDictionary();
  dict->SetEntry("/T", PdfValue::MakeInteger(7));
  const PdfValue* address = dict.get();
  body.Hold(std::move(dict));
  EXPECT_FALSE(body.placed());
  ASSERT_EQ(body.held(), address);
  EXPECT_EQ(body.held()->Get("/T")->number, 7);
  EXPECT_EQ(body.offset(), 0u);
  EXPECT_EQ(body.length(), 0u);

  // Held, placed, held again, replaced, taken: nothing leaks or is freed
  // twice, and the place is forgotten once a dictionary is held.
  body.Place(99, 5);
  EXPECT_EQ(body.offset(), 99u);
  body.Hold(PdfValue::MakeDictionary());
  EXPECT_FALSE(body.placed());
  EXPECT_EQ(body.offset(), 0u);
  body.Hold(PdfValue::MakeArray());
  std::unique_ptr<PdfValue> taken = body.Take();
  ASSERT_NE(taken, nullptr);
  EXPECT_TRUE(taken->IsArray());
  EXPECT_EQ(body.held(), nullptr);
  body.Hold(nullptr);
  EXPECT_FALSE(body.placed());
  EXPECT_EQ(body.held(), nullptr);
  // A body that ends holding a dictionary frees it.
  body.Hold(PdfValue::MakeDictionary());
}

}  // namespace
