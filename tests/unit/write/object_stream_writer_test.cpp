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
    EXPECT_EQ(group.Begin(numbers[i]), i == 3 ? 2 : i);
    group.body() += objects[i];
    if (i == 2) group.DropLast();
  }
  EXPECT_EQ(group.count(), 3);
  DynString data;
  std::string entries;
  ASSERT_TRUE(group.Build(data, entries));
  EXPECT_NE(entries.find("/Type /ObjStm /N 3 "), std::string::npos) << entries;
  EXPECT_NE(entries.find("/Filter /FlateDecode"), std::string::npos) << entries;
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

}  // namespace
