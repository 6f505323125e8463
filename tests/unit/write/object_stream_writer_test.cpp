/*
 * Fills object streams, inflates what Build returns and compares it with what went in. An object
 * is added by Begin with its number and then by appending its bytes to body(), one buffer for the
 * whole group; DropLast takes back the latest object and Clear empties the group. Build hands out
 * the compressed data and, apart from it, the dictionary entries, whose /First is needed to read
 * the data.
 */
#include "pdf/write/object_stream_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pdf/filters/flate_filter.h"

namespace {

std::string Inflate(const DynString& data) {
  DynString out;
  DecodeFlate(reinterpret_cast<const unsigned char*>(data.data()), data.length(), out);
  return std::string(out.view());
}

// The pairs of numbers and places say where each object's own bytes begin,
// counted from /First; an object taken out again leaves no trace.
TEST(ObjectStreamWriter, PairsPointAtEachObjectAfterFirst) {
  ObjectStreamWriter group;
  const std::string objects[] = {"<< /A 1 >>\r\n", "[1 2 3]\r\n", "(dropped)\r\n", "42\r\n"};
  const int numbers[] = {7, 12, 99, 1234567};
  for (int i = 0; i < 4; ++i) {
    // Begin returns the place of the object. Number 99 gets place 2 and is dropped, so 1234567
    // gets place 2 again.
    EXPECT_EQ(group.Begin(numbers[i]), i == 3 ? 2 : i);
    group.body() += objects[i];
    if (i == 2) group.DropLast();
  }
  EXPECT_EQ(group.count(), 3);
  DynString data;
  std::string entries;
  ASSERT_TRUE(group.Build(data, entries));
  EXPECT_NE(entries.find("/Type/ObjStm/N 3/"), std::string::npos) << entries;
  EXPECT_NE(entries.find("/Filter/FlateDecode"), std::string::npos) << entries;
  const size_t firstAt = entries.find("/First ");
  ASSERT_NE(firstAt, std::string::npos);
  const size_t first = std::stoul(entries.substr(firstAt + 7));
  const std::string whole = Inflate(data);
  ASSERT_GT(whole.size(), first);
  std::istringstream pairs(whole.substr(0, first));
  const int kept[] = {0, 1, 3};
  size_t previous = 0;
  for (int i : kept) {
    int number = 0;
    size_t offset = 0;
    ASSERT_TRUE(pairs >> number >> offset);
    EXPECT_EQ(number, numbers[i]);
    EXPECT_GE(offset, previous);
    EXPECT_EQ(whole.compare(first + offset, objects[i].size(), objects[i]), 0) << number;
    previous = offset;
  }
  EXPECT_EQ(whole.find("dropped"), std::string::npos);

  group.Clear();
  EXPECT_TRUE(group.empty());
  EXPECT_FALSE(group.Build(data, entries));
}

// A huge object gives its room back once it is dropped or flushed; what
// stays in the stream, and what comes after, is kept byte for byte.
TEST(ObjectStreamWriter, HugeObjectLeavesNoRoomBehindAndKeepsTheRest) {
  const size_t kept = ObjectStreamWriter::kKeptBodyBytes;
  ObjectStreamWriter group;
  group.Begin(1);
  group.body() += "<< /First 1 >>\r\n";
  group.Begin(2);
  // More than three times the room that may stay behind, so the buffer must grow here and shrink
  // again in DropLast without losing object 1.
  group.body() += "(" + std::string(3 * kept, 'x') + ")\r\n";
  group.DropLast();
  EXPECT_EQ(group.body(), "<< /First 1 >>\r\n");
  EXPECT_LE(group.body().capacity(), kept);
  group.Begin(3);
  group.body() += "[3]\r\n";
  EXPECT_EQ(group.count(), 2);
  EXPECT_EQ(group.body(), "<< /First 1 >>\r\n[3]\r\n");

  group.Begin(4);
  group.body() += std::string(2 * kept, 'y');
  DynString data;
  std::string entries;
  ASSERT_TRUE(group.Build(data, entries));
  // Object 1 takes 16 bytes and object 3 takes 5, so the offsets are 0, 16 and 21. EXPECT_TRUE on
  // the comparison keeps a failure from printing both huge strings.
  EXPECT_TRUE(Inflate(data) ==
              "1 0 3 16 4 21\n<< /First 1 >>\r\n[3]\r\n" + std::string(2 * kept, 'y'));
  group.Clear();
  EXPECT_TRUE(group.empty());
  EXPECT_LE(group.body().capacity(), kept);
}

}  // namespace
