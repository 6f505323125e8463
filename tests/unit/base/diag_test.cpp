/*
 * Checks the diagnostic output: a small printf-like formatter and the log that receives its text.
 * DiagPrintf and DiagPair write to the installed log and to nothing when there is none. A
 * DiagCapture installs itself for its lifetime and puts the previous log back at its end, so
 * captures must nest.
 */
#include "base/diag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Format(const char* format, ...) {
  char out[256];
  va_list args;
  va_start(args, format);
  FormatDiag(out, sizeof out, format, args);
  va_end(args);
  return out;
}

// The size passed on is smaller than the real buffer, so the limit under test is the argument.
std::string FormatSmall(int size, const char* format, ...) {
  char out[64];
  va_list args;
  va_start(args, format);
  FormatDiag(out, size, format, args);
  va_end(args);
  return out;
}

}  // namespace

TEST(Diag, NothingIsWrittenWithoutALog) {
  ASSERT_EQ(InstalledDiagLog(), nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(DiagPrintf("GetToken: unexpected %s\n", "x"), 0);
  DiagPair("ReadObject:", "failed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Diag, CaptureCollectsAndRestoresThePreviousLog) {
  DiagCapture outer;
  {
    DiagCapture inner;
    // The result is the number of characters written: "obj 12" and the line break make 7.
    EXPECT_EQ(DiagPrintf("obj %d\n", 12), 7);
    DiagPair("SaveAttrVal:", "too many entries");
    EXPECT_EQ(inner.text(), "obj 12\nSaveAttrVal: too many entries\n");
  }
  EXPECT_EQ(InstalledDiagLog(), &outer);
  DiagPrintf("after\n");
  EXPECT_EQ(outer.text(), "after\n");
}

TEST(Diag, FormatterConversions) {
  EXPECT_EQ(Format("plain"), "plain");
  EXPECT_EQ(Format("%d|%i", 42, -7), "42|-7");
  EXPECT_EQ(Format("%05d", 42), "00042");
  EXPECT_EQ(Format("%5d", 42), "42");  // never blank-padded
  // Written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(Format("%d", -2147483647 - 1), "-2147483648");
  EXPECT_EQ(Format("%x %X", 255u, 0xABCu), "FF ABC");
  EXPECT_EQ(Format("%08x", 255u), "000000FF");
  EXPECT_EQ(Format("%s=%c", "key", 'v'), "key=v");
  EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(Format("100%%"), "100%");
  EXPECT_EQ(Format("%f %.2f %g", 2.1256, 1.5, 3.0), "2.126 1.5 3");
  EXPECT_EQ(Format("%ld %lld", 123456789L, 1234567890123LL), "123456789 1234567890123");
  EXPECT_EQ(Format("%-d %+d % d %#x", 1, 2, 3, 4u), "1 2 3 4");
  EXPECT_EQ(Format("%q%y"), "%q%y");
  EXPECT_EQ(Format("end %"), "end %");
  // The digits of an unfinished conversion are dropped; only the percent sign remains.
  EXPECT_EQ(Format("end %05"), "end %");
}

TEST(Diag, OutputIsTruncatedToTheBuffer) {
  EXPECT_EQ(FormatSmall(4, "abcdef"), "abc");
  EXPECT_EQ(FormatSmall(6, "%d", 1234567), "12345");
  EXPECT_EQ(FormatSmall(1, "abc"), "");

  DiagCapture log;
  std::string longText(300, 'x');
  // 300 characters are cut to 255, which loses the line break too.
  EXPECT_EQ(DiagPrintf("%s\n", longText.c_str()), 255);
  EXPECT_EQ(log.text(), std::string(255, 'x'));
}
