// The one way a value is resolved: Get and its modes, and the handle that
// either points at what the document keeps or owns what was read for it.
#include "pdf/read/value_handle.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/write/pdf_input.h"
#include "support/test_support.h"

namespace {

using test_support::BuildPdf;
using test_support::ScratchDir;

class ValueHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(input.Open(
        dir.Write("doc.pdf", BuildPdf({"<< /Type /Catalog >>", "<< /Mark (file) >>", "[2 0 R]"}))
            .c_str()));
  }
  void TearDown() override { input.Close(); }

  static std::string Mark(const ValueHandle& handle) {
    const PdfValue* mark = handle ? handle->Get("/Mark") : nullptr;
    return mark ? std::string(mark->text.view()) : "none";
  }

  ScratchDir dir{"value-handle"};
  PDFInput input;
};

TEST_F(ValueHandleTest, EachModeReadsAndKeepsAsItSays) {
  std::unique_ptr<PdfValue> reference = PdfValue::MakeReference(2);
  {
    // Before the cache has it, a transient or fresh look reads the object
    // for the handle alone.
    for (Hold mode : {Hold::Transient, Hold::Fresh}) {
      ValueHandle read = input.Get(reference.get(), mode);
      EXPECT_TRUE(read.owned());
      EXPECT_EQ(Mark(read), "(file)");
      ASSERT_NE(read.object(), nullptr);
      EXPECT_EQ(read.object()->objNum, 2);
    }
    EXPECT_EQ(input.Cached(2), nullptr);
  }
  // Keep reads it into the cache, where an edit sticks.
  ValueHandle kept = input.Get(reference.get(), Hold::Keep);
  ASSERT_TRUE(kept.IsDictionary());
  EXPECT_FALSE(kept.owned());
  EXPECT_EQ(kept.object(), input.Cached(2));
  kept->SetEntry("/Mark", PdfValue::MakeName("/Edited"));
  EXPECT_EQ(Mark(input.Get(2, Hold::Keep)), "/Edited");
  // Transient takes the kept, edited object; Fresh reads the file again.
  ValueHandle transient = input.Get(reference.get(), Hold::Transient);
  EXPECT_FALSE(transient.owned());
  EXPECT_EQ(transient.get(), kept.get());
  ValueHandle fresh = input.Get(reference.get(), Hold::Fresh);
  EXPECT_TRUE(fresh.owned());
  EXPECT_EQ(Mark(fresh), "(file)");
}

TEST_F(ValueHandleTest, DirectValuesPassAndMissingObjectsGiveNothing) {
  std::unique_ptr<PdfValue> direct = test_support::ParseValue("[1 2]");
  for (Hold mode : {Hold::Keep, Hold::Transient, Hold::Fresh}) {
    ValueHandle same = input.Get(direct.get(), mode);
    EXPECT_EQ(same.get(), direct.get());
    EXPECT_FALSE(same.owned());
    EXPECT_EQ(same.object(), nullptr);
    EXPECT_FALSE(input.Get(static_cast<PdfValue*>(nullptr), mode));
    // Past the document's objects, or no object at all.
    EXPECT_FALSE(input.Get(40, mode));
    EXPECT_FALSE(input.Get(0, mode));
  }
}

TEST_F(ValueHandleTest, AnOwnedObjectMovesWithTheHandleAndCanBeTaken) {
  ValueHandle first = input.Get(3, Hold::Fresh);
  PdfValue* array = first.get();
  ValueHandle second = std::move(first);
  EXPECT_EQ(second.get(), array);
  ASSERT_TRUE(second.IsArray());
  std::unique_ptr<PdfObject> taken = second.Take();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->value.get(), array);
  EXPECT_FALSE(second);
  // A kept object is not the handle's to give away.
  ValueHandle kept = input.Get(3, Hold::Keep);
  EXPECT_EQ(kept.Take(), nullptr);
  EXPECT_NE(input.Cached(3), nullptr);
}

}  // namespace
