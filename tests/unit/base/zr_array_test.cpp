/*
 * Checks an array whose capacity grows by a step fixed at construction, and which answers a bad
 * index or a pop from empty with a message and a zero value. DiagCapture must exist before the
 * misuse to collect that message.
 */
#include "base/zr_array.h"

#include <gtest/gtest.h>

#include "base/diag.h"

TEST(ZRArray, GrowsByItsFixedStep) {
  ZRArray<int> a(20);
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(a.data(), nullptr);
  a.Append(1);
  EXPECT_EQ(a.capacity(), 20);
  for (int i = 2; i <= 20; ++i) a.Append(i);
  EXPECT_EQ(a.capacity(), 20);
  a.Append(21);
  EXPECT_EQ(a.capacity(), 40);
  EXPECT_EQ(a.count(), 21);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(a.At(i), i + 1);
}

TEST(ZRArray, OutOfRangeAccessIsReportedAndYieldsZero) {
  DiagCapture log;
  ZRArray<int> a(100);
  a.Append(7);
  EXPECT_EQ(a.At(0), 7);
  EXPECT_TRUE(log.text().empty());
  EXPECT_EQ(a.At(1), 0);
  EXPECT_EQ(log.text(), "ZRArray: ndx out of range\n");
  // Without this, the message from At(1) would still be in the log when At(-1) is checked.
  log.Clear();
  EXPECT_EQ(a.At(-1), 0);
  EXPECT_EQ(log.text(), "ZRArray: ndx out of range\n");
}

TEST(ZRArray, PopIsLastInFirstOutAndReportsAnEmptyArray) {
  DiagCapture log;
  int x = 1, y = 2;
  ZRArray<int*> a(20);
  a.Append(&x);
  a.Append(&y);
  EXPECT_EQ(a.Pop(), &y);
  EXPECT_EQ(a.Pop(), &x);
  EXPECT_TRUE(log.text().empty());
  EXPECT_EQ(a.Pop(), nullptr);
  EXPECT_EQ(log.text(), "ZRArray: Zero elementcount\n");
  EXPECT_EQ(a.count(), 0);
}

TEST(ZRArray, ClearKeepsTheBlock) {
  ZRArray<int> a(20);
  for (int i = 0; i < 25; ++i) a.Append(i);
  // 25 elements at a step of 20 take two steps, so 40 must survive the Clear.
  int capacity = a.capacity();
  a.Clear();
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(a.capacity(), capacity);
  a.Append(9);
  EXPECT_EQ(a.At(0), 9);
}
