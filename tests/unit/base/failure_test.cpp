#include "base/failure.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace {

// The codes and first lines users see: after "error=", as the exit code of
// an output that fails, and as the report of a failed copy.
TEST(Failure, EachReasonKeepsTheCodeAndMessageUsersSee) {
  const std::string general = "Error: the pages cannot be copied\n";
  struct Case {
    FailureReason reason;
    int code;
    std::string message;
  } cases[] = {
      {FailureReason::None, 0, general},
      {FailureReason::NoHeader, 1001, general},
      {FailureReason::XrefUnreadable, 1002, general},
      {FailureReason::NoStartxref, 1003, general},
      {FailureReason::BadIndex, 1005, "Error: the document has no page %d\n"},
      {FailureReason::NoPages, 1005, "Error: the document has no pages\n"},
      {FailureReason::EmptyPath, 1005, general},
      {FailureReason::Catalog, 1006, "Error: the page tree cannot be read\n"},
      {FailureReason::WrittenTwice, 1007, general},
      {FailureReason::NotReadable, 1008, general},
      {FailureReason::NullArgument, 1009, general},
      {FailureReason::NoPageCount, 1010, "Error: the page tree has no page count\n"},
      {FailureReason::FileSize, 1011, general},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(InfoOf(c.reason).reason, c.reason);
    EXPECT_EQ(ErrorState(c.reason).Code(), c.code);
    EXPECT_EQ(CopyFailureMessage(c.reason), c.message);
  }
}

// A system error number is never taken for a reason, even where the numbers
// could meet, and none of either is no error.
TEST(Failure, SystemErrorsStayApartFromReasons) {
  EXPECT_FALSE(ErrorState());
  EXPECT_FALSE(ErrorState::System(0));
  EXPECT_EQ(ErrorState(), FailureReason::None);

  const ErrorState io = ErrorState::System(EIO);
  EXPECT_TRUE(io);
  EXPECT_EQ(io.Code(), EIO);
  EXPECT_EQ(io.reason(), FailureReason::None);
  EXPECT_EQ(CopyFailureMessage(io.reason()), std::string("Error: the pages cannot be copied\n"));

  const ErrorState sameNumber = ErrorState::System(1006);
  EXPECT_NE(sameNumber, FailureReason::Catalog);
  EXPECT_EQ(sameNumber.reason(), FailureReason::None);

  const ErrorState catalog = FailureReason::Catalog;
  EXPECT_TRUE(catalog);
  EXPECT_EQ(catalog.systemError(), 0);
  EXPECT_NE(catalog, ErrorState::System(catalog.Code()));
}

}  // namespace
