// A string that gives back the room beyond its bytes: the bytes stay, the
// room goes when it is more than a quarter of the buffer, and pooled or
// empty strings are left as they are.
#include <gtest/gtest.h>

#include <string>

#include "base/dyn_string.h"

namespace {

TEST(DynStringShrink, RoomBeyondAQuarterGoesAndTheBytesStay) {
  struct Case {
    int length;
    int room;
    bool shrinks;
  };
  const Case cases[] = {
      {100, 400, true},       // grown by doubling and more
      {1000, 1001, false},    // exact already
      {1000, 1250, false},    // a quarter spare stays
      {1000, 1400, true},     // more than a quarter goes
      {70000, 140000, true},  // a large decoded stream
      {0, 200, true},         // nothing but room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    DynString s;
    ASSERT_NE(s.ResizeForOverwrite(c.room - 1), nullptr);
    std::string bytes;
    for (int i = 0; i < c.length; ++i) bytes += static_cast<char>('a' + i % 26);
    s.Resize(0);
    s.Append(bytes.data(), c.length);
    ASSERT_EQ(s.capacity(), c.room);
    s.ShrinkToFit();
    EXPECT_EQ(s.length(), c.length);
    EXPECT_EQ(s.view(), bytes);
    EXPECT_EQ(s.data()[c.length], '\0');
    EXPECT_EQ(s.capacity(), c.shrinks ? c.length + 1 : c.room);
    // Still a string that grows.
    s.Append("xyz");
    EXPECT_EQ(s.view(), bytes + "xyz");
  }
}

TEST(DynStringShrink, PooledAndEmptyStringsStayAsTheyAre) {
  DynString empty;
  empty.ShrinkToFit();
  EXPECT_TRUE(empty.IsSharedEmpty());
  DynString pooled("ab");
  ASSERT_LT(pooled.capacity(), 33);
  const char* before = pooled.data();
  pooled.ShrinkToFit();
  EXPECT_EQ(pooled.data(), before);
  EXPECT_EQ(pooled.view(), "ab");
}

}  // namespace
