/*
 * Checks DynString, a byte string that keeps a NUL behind its content and knows its own length, so
 * it can hold NULs inside. Many checks are on capacity, which counts that NUL: construction and
 * copying allocate exactly, appending leaves slack, and empty strings share one static buffer with
 * capacity 0. The rest covers operations whose source is the target itself, where the old bytes
 * must outlive the change.
 */
#include "base/dyn_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(DynString, EmptyStringsShareOneStaticBufferAndAllocateNothing) {
  DynString a;
  DynString b("");
  DynString c(static_cast<const char*>(nullptr));
  DynString d("xyz", 0);
  // A null pointer or a negative length gives an empty string, whatever the other argument says.
  DynString e(nullptr, 5);
  DynString f("xyz", -1);
  for (const DynString* s : {&a, &b, &c, &d, &e, &f}) {
    EXPECT_TRUE(s->IsSharedEmpty());
    EXPECT_EQ(s->capacity(), 0);
    EXPECT_EQ(s->length(), 0);
    EXPECT_EQ(s->data(), a.data());
    EXPECT_EQ(s->data()[0], '\0');
  }
  DynString copy(a);
  EXPECT_TRUE(copy.IsSharedEmpty());
}

TEST(DynString, ConstructionAllocatesExactlyLengthPlusOne) {
  DynString text("abc");
  EXPECT_EQ(text.length(), 3);
  EXPECT_EQ(text.capacity(), 4);
  EXPECT_STREQ(text.data(), "abc");

  DynString bytes("a\0b", 3);
  EXPECT_EQ(bytes.length(), 3);
  EXPECT_EQ(bytes.capacity(), 4);
  EXPECT_EQ(bytes.view(), std::string_view("a\0b", 3));
  EXPECT_EQ(bytes.data()[3], '\0');

  DynString grown;
  grown.Append("abcdef");
  DynString copy(grown);  // a copy is exact even when the source has slack
  // 6 bytes of text plus 64.
  EXPECT_EQ(grown.capacity(), 70);
  EXPECT_EQ(copy.capacity(), 7);
  EXPECT_STREQ(copy.data(), "abcdef");
  EXPECT_NE(copy.data(), grown.data());
}

TEST(DynString, GrowthAddsExactly64BytesBeyondTheNeed) {
  DynString s;
  // AppendChar adds 64 to the length before the character, giving 0 + 64 here and 63 + 64 below.
  // Append adds it to the length after the text, as in 70 + 64 = 134.
  s.AppendChar('x');
  EXPECT_EQ(s.capacity(), 64);
  while (s.length() < 63) s.AppendChar('x');
  EXPECT_EQ(s.capacity(), 64);  // 63 bytes and the NUL still fit
  s.AppendChar('y');
  EXPECT_EQ(s.capacity(), 63 + 64);
  EXPECT_EQ(s.length(), 64);
  EXPECT_EQ(s.data()[64], '\0');

  DynString sixty(std::string(60, 'a'));
  ASSERT_EQ(sixty.capacity(), 61);
  sixty.Append("0123456789");
  EXPECT_EQ(sixty.capacity(), 134);
  EXPECT_EQ(sixty.length(), 70);

  // Room enough: no growth, even when the text fills the buffer but the NUL.
  DynString roomy;
  roomy.Append("ab");  // capacity 66
  roomy.Append(std::string(62, 'c').c_str());
  EXPECT_EQ(roomy.capacity(), 66);
  roomy.Append("d");  // 64 + 1 >= 66 is false, 65 bytes + NUL fit
  EXPECT_EQ(roomy.capacity(), 66);
  // 66 bytes and the NUL need 67, one more than the buffer holds, so it grows.
  roomy.Append("e");
  EXPECT_EQ(roomy.capacity(), 65 + 1 + 64);
}

TEST(DynString, AppendVariants) {
  DynString s("ab");
  s.Append(static_cast<const char*>(nullptr));
  EXPECT_STREQ(s.data(), "ab");
  DynString other("c\0d", 3);
  s.Append(other);  // copies all bytes of a DynString, NUL included
  EXPECT_EQ(s.view(), std::string_view("abc\0d", 5));
  // Source and target are one object, so the copied length must be the 5 bytes from before the
  // append.
  s.Append(s);
  EXPECT_EQ(s.view(), std::string_view("abc\0dabc\0d", 10));
}

TEST(DynString, AppendingItsOwnBytesSurvivesGrowth) {
  DynString s("0123456789");  // exact capacity: the next append must move the buffer
  // The source points into the buffer being replaced: 15 bytes and the NUL do not fit in 11. The
  // old buffer must last until the 5 bytes are copied.
  s.Append(s.data() + 2, 5);
  EXPECT_STREQ(s.data(), "012345678923456");
}

TEST(DynString, ClearKeepsTheBuffer) {
  DynString s;
  s.Append("hello");
  const char* before = s.data();
  s.Clear();
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(s.capacity(), 69);
  EXPECT_EQ(s.data(), before);
  EXPECT_EQ(s.data()[0], '\0');
  DynString empty;
  empty.Clear();  // writes nothing into the shared empty string
  EXPECT_TRUE(empty.IsSharedEmpty());
}

TEST(DynString, ConcatMakesOneExactAllocation) {
  DynString a("abc"), b("de");
  DynString r;
  r.Append("old text");
  r.Concat(a, b);
  EXPECT_STREQ(r.data(), "abcde");
  // Exactly 5 + 1; the larger buffer left by the earlier append is not kept.
  EXPECT_EQ(r.capacity(), 6);
  r.Concat(r, a);  // an operand may be the target
  EXPECT_STREQ(r.data(), "abcdeabc");
  DynString none;
  r.Concat(none, none);
  EXPECT_TRUE(r.IsSharedEmpty());
}

// A start outside the text, negative or past the end, gives an empty string, and a count that is
// too large is cut to what is left: position 1 with count 100 gives "bc".
TEST(DynString, Substrings) {
  DynString abc("abc");
  struct Case {
    int pos;
    int n;  // -2: the one-argument form
    const char* expected;
  } cases[] = {
      {5, -2, ""},  {3, -2, ""}, {0, -2, "abc"}, {1, -2, "bc"}, {-1, -2, ""}, {1, 100, "bc"},
      {0, 2, "ab"}, {3, 1, ""},  {4, 1, ""},     {1, 0, ""},    {1, -5, ""},  {-1, 2, ""},
  };
  for (const Case& c : cases) {
    DynString sub = c.n == -2 ? abc.Substring(c.pos) : abc.Substring(c.pos, c.n);
    EXPECT_STREQ(sub.data(), c.expected) << "pos " << c.pos << " n " << c.n;
  }
}

TEST(DynString, ResizeZeroFillsAFirstAllocation) {
  DynString s;
  char* p = s.Resize(10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s.length(), 10);
  EXPECT_GE(s.capacity(), 11);
  // Runs to 10 inclusive, so that the terminator is checked as well.
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(p[i], '\0');
  std::memcpy(p, "0123456789", 10);
  EXPECT_STREQ(s.data(), "0123456789");

  s.Resize(4);  // shrinking keeps the buffer and terminates
  EXPECT_STREQ(s.data(), "0123");
  EXPECT_EQ(s.length(), 4);
  char* q = s.Resize(200);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(s.length(), 200);
  // Growing keeps the content up to the length before the call, here the 4 bytes left by the
  // shrink.
  EXPECT_EQ(std::string(q, 4), "0123");
  EXPECT_EQ(q[200], '\0');
}

TEST(DynString, ToUpperAndCompare) {
  DynString s("abz-AZ\xe4");
  s.ToUpper();
  // The byte outside ASCII stays as it was, whatever the locale.
  EXPECT_STREQ(s.data(), "ABZ-AZ\xe4");

  DynString b("b");
  EXPECT_EQ(b.Compare("b"), 0);
  // The result is exactly 1, 0 or -1, not a byte difference, and a prefix sorts before the longer
  // text.
  EXPECT_EQ(b.Compare("a"), 1);
  EXPECT_EQ(b.Compare("bb"), -1);
  EXPECT_EQ(b.Compare(""), 1);
  DynString high("\xff");
  EXPECT_EQ(high.Compare("a"), 1);  // bytes compare unsigned
  EXPECT_EQ(DynString().Compare(""), 0);
}

TEST(DynString, FromNumbers) {
  EXPECT_STREQ(DynString::FromInt(-2147483647 - 1).data(), "-2147483648");
  EXPECT_STREQ(DynString::FromInt(0).data(), "0");
  // Rounded to three decimals, with trailing zeros and a bare point dropped.
  EXPECT_STREQ(DynString::FromReal(2.1256).data(), "2.126");
  EXPECT_STREQ(DynString::FromReal(-1.0).data(), "-1");
}

TEST(DynString, MovedFromStringIsEmpty) {
  DynString a("text");
  DynString b(std::move(a));
  EXPECT_STREQ(b.data(), "text");
  EXPECT_EQ(a.length(), 0);  // NOLINT(bugprone-use-after-move)
  EXPECT_STREQ(a.data(), "");
  // A moved-from string can be assigned again, and the copy is exact: 4 bytes and the NUL.
  a = b;
  EXPECT_STREQ(a.data(), "text");
  EXPECT_EQ(a.capacity(), 5);
}
