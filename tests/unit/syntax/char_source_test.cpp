/*
 * Reads patterned text through DocumentSource, which refills a buffer in blocks of 1024 bytes from
 * an input, and through MemorySource, which reads a block already in memory. The tests compare the
 * delivered bytes with the text and check Position, fill, base and mark, because a refill may move
 * the buffer under a mark. A look-ahead calls SetMark, then Next several times, then RestoreMark,
 * after which the same bytes must come again.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/diag.h"
#include "unit/syntax/syntax_fakes.h"

namespace {

// The letters repeat every 23 bytes, which divides neither 1024 nor 30, so a block that is lost or
// delivered twice shifts them: 1024 % 23 is 12.
std::string Pattern(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 23));
  return text;
}

// The loop ends on a negative result and not on 0, because a NUL byte is data.
std::string ReadAll(CharSource& source) {
  std::string out;
  for (int c = source.GetChar(); c >= 0; c = source.GetChar()) out.push_back(static_cast<char>(c));
  return out;
}

TEST(DocumentSource, DeliversEveryByteAndCountsPositions) {
  std::string text = Pattern(5000);
  text[100] = 0;  // a NUL byte is data, not the end
  // One byte at a time, a size that does not divide 1024, exactly one block, and more than the
  // whole text.
  for (int chunk : {1, 7, 1024, 100000}) {
    MemoryInput input(text, chunk);
    DocumentSource source(&input, 300);
    EXPECT_FALSE(source.AtEnd());
    EXPECT_EQ(source.Position(), 300);
    EXPECT_EQ(ReadAll(source), text) << "chunk " << chunk;
    EXPECT_EQ(source.Position(), 300 + 5000);
    EXPECT_TRUE(source.AtEnd());
    // Next gives 0 at the end, just as for a NUL byte; AtEnd or the -1 from GetChar tells the two
    // apart.
    EXPECT_EQ(source.Next(), 0);
    EXPECT_EQ(source.GetChar(), -1);
  }
}

TEST(DocumentSource, ReadsInBlocksOf1024) {
  MemoryInput input(Pattern(3000));
  DocumentSource source(&input);
  source.Next();
  EXPECT_EQ(source.fill, 1024);
  EXPECT_EQ(input.position, 1024);
}

// A mark at a low index keeps the look-ahead readable through short reads.
TEST(DocumentSource, MarkNearBufferStartSurvivesRefill) {
  std::string text = Pattern(2000);
  MemoryInput input(text, 30);
  DocumentSource source(&input);
  for (int i = 0; i < 10; ++i) source.Next();
  source.SetMark();
  std::string ahead;
  // The mark is at 10 and reads bring 30 bytes, so these 35 bytes run to 45 and cross a refill.
  for (int i = 0; i < 35; ++i) ahead.push_back(static_cast<char>(source.Next()));
  EXPECT_EQ(ahead, text.substr(10, 35));
  source.RestoreMark();
  EXPECT_EQ(source.mark, -1);
  EXPECT_EQ(source.Position(), 10);
  EXPECT_EQ(ReadAll(source), text.substr(10));
}

// A mark past the middle of the buffer moves the marked tail to the front.
TEST(DocumentSource, MarkNearBufferEndMovesTail) {
  std::string text = Pattern(3000);
  MemoryInput input(text);
  DocumentSource source(&input, 50);
  for (int i = 0; i < 1020; ++i) source.Next();
  source.SetMark();
  // Only 4 of the first 1024 bytes are left, so the refill comes during this loop: the marked byte
  // goes to index 0 and base becomes 50 + 1020 = 1070.
  for (int i = 0; i < 30; ++i) source.Next();
  EXPECT_EQ(source.mark, 0);
  EXPECT_EQ(source.base, 50 + 1020);
  EXPECT_EQ(source.Position(), 50 + 1050);
  source.RestoreMark();
  EXPECT_EQ(source.Position(), 50 + 1020);
  EXPECT_EQ(ReadAll(source), text.substr(1020));
}

TEST(DocumentSource, MarkProtectsOnlyFortyBytes) {
  std::string text = Pattern(3000);
  MemoryInput input(text, 30);
  DocumentSource source(&input);
  DiagCapture capture;
  source.SetMark();
  for (int i = 0; i < 100; ++i) source.Next();
  EXPECT_EQ(capture.text(), "FillBuffer: auto-disable restore mark\n");
  EXPECT_EQ(source.mark, -1);
  // Nothing to return to: the source stays where it is.
  int64_t position = source.Position();
  source.RestoreMark();
  EXPECT_EQ(source.Position(), position);
  EXPECT_EQ(ReadAll(source), text.substr(static_cast<size_t>(position)));
}

TEST(DocumentSource, EmptyInput) {
  MemoryInput input("");
  DocumentSource source(&input);
  EXPECT_TRUE(source.AtEnd());
  EXPECT_FALSE(source.FillBuffer());
  EXPECT_EQ(source.Next(), 0);
  source.SetMark();
  EXPECT_EQ(source.GetChar(), -1);
  source.RestoreMark();
  EXPECT_EQ(source.Position(), 0);

  // Without an input the source behaves as if it were at its end.
  DocumentSource detached(nullptr);
  EXPECT_TRUE(detached.AtEnd());
  EXPECT_EQ(detached.GetChar(), -1);
}

TEST(MemorySource, MarkMovesTheWindow) {
  std::string text = "abcdefgh";
  MemorySource source(text.data(), 8);
  EXPECT_EQ(source.fill, 8);
  source.Next();
  source.Next();
  // Two bytes are used up, so the window now starts at the marked byte: 8 - 2 = 6 bytes remain,
  // and Position is the 2 consumed bytes plus pos.
  source.SetMark();
  EXPECT_EQ(source.pos, 0);
  EXPECT_EQ(source.fill, 6);
  EXPECT_EQ(source.consumed(), 2);
  EXPECT_EQ(source.Position(), 2);
  EXPECT_EQ(source.Next(), 'c');
  EXPECT_EQ(source.Next(), 'd');
  source.RestoreMark();
  EXPECT_EQ(source.Next(), 'c');
  source.ClearMark();
  EXPECT_EQ(ReadAll(source), "defgh");
  EXPECT_TRUE(source.AtEnd());
  EXPECT_FALSE(source.FillBuffer());
  EXPECT_EQ(source.Position(), 8);
}

// Running into the end of the block during a look-ahead must not lose the
// bytes the mark returns to.
TEST(MemorySource, RestoreAfterReachingTheEnd) {
  std::string text = "xyz";
  MemorySource source(text.data(), 3);
  source.SetMark();
  EXPECT_EQ(ReadAll(source), "xyz");
  source.RestoreMark();
  EXPECT_EQ(ReadAll(source), "xyz");
}

TEST(MemorySource, EmptyBlock) {
  MemorySource empty(static_cast<const char*>(nullptr), 10);
  EXPECT_TRUE(empty.AtEnd());
  EXPECT_EQ(empty.GetChar(), -1);
  std::string text = "a";
  MemorySource none(text.data(), 0);
  EXPECT_TRUE(none.AtEnd());
  EXPECT_EQ(none.Next(), 0);
}

}  // namespace
