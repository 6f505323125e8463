// What a stream holds beside its dictionary, in the body that only streams
// have: its data borrowed, owned, taken, dropped and cloned, and its length,
// in every order the readers and writers use them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

std::string Data(const PdfValue& v) {
  return v.HasStream() ? std::string(v.StreamBytes(), static_cast<size_t>(v.StreamSize())) : "";
}

TEST(StreamBody, AValueWithoutAStreamHasNoneOfItsParts) {
  // A node of a value tree; most of them are in arrays of references.
  EXPECT_LE(sizeof(PdfValue), 64u);
  PdfValue plain;
  EXPECT_FALSE(plain.HasStream());
  EXPECT_EQ(plain.StreamBytes(), nullptr);
  EXPECT_EQ(plain.StreamSize(), 0);
  EXPECT_EQ(plain.streamLength(), 0);
  EXPECT_EQ(plain.ownedStream(), nullptr);
  EXPECT_EQ(plain.TakeOwnedStream(), nullptr);
  plain.DropStream();
  plain.OwnStream();
  plain.SetStreamLength(0);
  EXPECT_FALSE(plain.HasStream());
  std::unique_ptr<PdfValue> copy = plain.Clone();
  EXPECT_FALSE(copy->HasStream());
  EXPECT_EQ(copy->streamLength(), 0);
}

TEST(StreamBody, BorrowedDataIsCopiedWhenOwnedOrClonedAndTheLengthKept) {
  const std::string input = "abcdefgh";
  std::unique_ptr<PdfValue> stream = PdfValue::MakeDictionary();
  stream->BorrowStream(input.data(), 5);
  EXPECT_TRUE(stream->HasStream());
  EXPECT_EQ(stream->StreamBytes(), input.data());
  EXPECT_EQ(stream->ownedStream(), nullptr);
  EXPECT_EQ(Data(*stream), "abcde");

  std::unique_ptr<PdfValue> copy = stream->Clone();
  ASSERT_NE(copy->ownedStream(), nullptr);
  EXPECT_NE(copy->StreamBytes(), input.data());
  EXPECT_EQ(Data(*copy), "abcde");
  EXPECT_EQ(copy->streamLength(), 5);

  stream->OwnStream();
  ASSERT_NE(stream->ownedStream(), nullptr);
  EXPECT_NE(stream->StreamBytes(), input.data());
  EXPECT_EQ(Data(*stream), "abcde");

  std::unique_ptr<DynString> taken = stream->TakeOwnedStream();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->view(), "abcde");
  EXPECT_FALSE(stream->HasStream());
  // The length stays as read until something states another.
  EXPECT_EQ(stream->streamLength(), 5);

  stream->AdoptStream(std::move(taken));
  EXPECT_EQ(Data(*stream), "abcde");
  EXPECT_EQ(stream->Get(kLength)->number, 5);
  stream->DropStream();
  EXPECT_FALSE(stream->HasStream());
  EXPECT_EQ(stream->StreamSize(), 0);
}

TEST(StreamBody, OwnedDataAndAStatedLengthMayDiffer) {
  // A file's stream data may run past its /Length: the reader keeps both.
  std::unique_ptr<PdfValue> stream = PdfValue::MakeDictionary();
  stream->SetOwnedStream(std::make_unique<DynString>("0123456789"), 4);
  EXPECT_EQ(stream->StreamSize(), 10);
  EXPECT_EQ(stream->streamLength(), 4);
  stream->SetStreamLength(7);
  EXPECT_EQ(stream->streamLength(), 7);
  EXPECT_EQ(Data(*stream), "0123456789");
  std::unique_ptr<PdfValue> copy = stream->Clone();
  EXPECT_EQ(copy->streamLength(), 7);
  EXPECT_EQ(Data(*copy), "0123456789");
  // Borrowing replaces what the stream owned.
  const char borrowed[] = "xyz";
  stream->BorrowStream(borrowed, 3);
  EXPECT_EQ(stream->ownedStream(), nullptr);
  EXPECT_EQ(stream->StreamBytes(), borrowed);
  EXPECT_EQ(stream->StreamSize(), 3);
  EXPECT_EQ(stream->streamLength(), 3);
}

}  // namespace
