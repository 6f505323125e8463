// The order of the objects inside an object stream: alike objects side by
// side, the order begun among them, and pairs that still point at each
// object's own bytes in the order written.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pdf/filters/flate_filter.h"
#include "pdf/write/object_stream_writer.h"

namespace {

// What Unpack reads back: numbers[i] and objects[i] belong to the same place in the stream. Both
// stay empty when Build fails.
struct Written {
  std::vector<int> numbers;
  std::vector<std::string> objects;  // each up to the next one's start
};

Written Unpack(const ObjectStreamWriter& group) {
  DynString data;
  std::string entries;
  Written out;
  if (!group.Build(data, entries)) return out;
  DynString inflated;
  DecodeFlate(reinterpret_cast<const unsigned char*>(data.data()), data.length(), inflated);
  const std::string whole(inflated.view());
  // Skips the 7 characters of "/First "; stoul stops at the first character that is no digit. The
  // pairs fill the bytes before this position, and their offsets count from it.
  const size_t first = std::stoul(entries.substr(entries.find("/First ") + 7));
  std::istringstream pairs(whole.substr(0, first));
  std::vector<size_t> offsets;
  int number = 0;
  size_t offset = 0;
  while (pairs >> number >> offset) {
    out.numbers.push_back(number);
    offsets.push_back(first + offset);
  }
  // The end of the data closes the last object, so n pairs give n + 1 bounds and n objects.
  offsets.push_back(whole.size());
  for (size_t i = 0; i + 1 < offsets.size(); ++i)
    out.objects.push_back(whole.substr(offsets[i], offsets[i + 1] - offsets[i]));
  return out;
}

struct OrderCase {
  const char* name;
  std::vector<std::string> objects;  // numbered 10, 11, 12, ...
  std::vector<int> order;            // numbers as written
};

TEST(ObjectStreamOrder, AlikeObjectsStandTogetherInTheOrderBegun) {
  // In the first case titles 11 and 13 go ahead of pages 10 and 12, though a page was begun first;
  // within each kind the numbers still rise.
  const std::vector<OrderCase> cases = {
      {"kinds interleaved",
       {"<< /Type /Page /Parent 3 0 R >>\r\n", "<< /Title (a) /Parent 9 0 R >>\r\n",
        "<< /Type /Page /Parent 3 0 R >>\r\n", "<< /Title (b) /Parent 9 0 R >>\r\n"},
       {11, 13, 10, 12}},
      {"digits do not part objects of one kind",
       {"<< /Type /Page /Parent 31 0 R >>\r\n", "<< /Type /Page /Parent 4 0 R >>\r\n",
        "[ 1 2 ]\r\n", "<< /Type /Page /Parent 1234 0 R >>\r\n"},
       {10, 11, 13, 12}},
      {"objects already in order stay",
       {"<< /A 1 >>\r\n", "<< /B 2 >>\r\n", "[ 3 ]\r\n"},
       {10, 11, 12}},
      {"one object", {"42\r\n"}, {10}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectStreamWriter group;
    for (size_t i = 0; i < c.objects.size(); ++i) {
      group.Begin(10 + static_cast<int>(i));
      group.body() += c.objects[i];
    }
    group.SortAlike();
    std::vector<int> places;
    for (int place = 0; place < group.count(); ++place) places.push_back(group.numberAt(place));
    EXPECT_EQ(places, c.order);
    const Written written = Unpack(group);
    EXPECT_EQ(written.numbers, c.order);
    ASSERT_EQ(written.objects.size(), c.objects.size());
    // The number less 10 is the index of the object's source: in the first case place 0 holds
    // number 11, so its bytes must be objects[1]. Comparing up to the next start also catches
    // stray bytes between objects.
    for (size_t place = 0; place < written.objects.size(); ++place)
      EXPECT_EQ(written.objects[place], c.objects[static_cast<size_t>(c.order[place] - 10)])
          << "place " << place;
  }
}

// Without SortAlike, and after an object is begun or dropped, the order is
// the order begun again.
TEST(ObjectStreamOrder, BeginningOrDroppingKeepsTheOrderBegun) {
  ObjectStreamWriter group;
  group.Begin(1);
  group.body() += "[ 1 ]\r\n";
  group.Begin(2);
  group.body() += "<< /Type /Page >>\r\n";
  EXPECT_EQ(Unpack(group).numbers, (std::vector<int>{1, 2}));
  group.SortAlike();
  // The dictionary sorts ahead of the array, so the next Begin has an order to undo.
  EXPECT_EQ(group.numberAt(0), 2);
  group.Begin(3);
  group.body() += "(dropped)\r\n";
  EXPECT_EQ(group.numberAt(0), 1);
  // Takes out object 3, the latest begun; the order stays 1, 2 and does not return to the sorted
  // one.
  group.DropLast();
  EXPECT_EQ(Unpack(group).numbers, (std::vector<int>{1, 2}));
  group.SortAlike();
  // Cleared while sorted: the old order must not reach into the next group, where place 0 is
  // object 4.
  group.Clear();
  group.Begin(4);
  group.body() += "7\r\n";
  EXPECT_EQ(group.numberAt(0), 4);
}

}  // namespace
