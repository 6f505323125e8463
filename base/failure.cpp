/*
 * Turns a failure reason into its numeric code and, for page copying, a message text. The reason's
 * enum value is the row number in a constant table, and a compile-time check keeps the two in
 * step, so lookups need no search.
 */
#include "base/failure.h"

namespace {

// The codes are those the program has always shown; several reasons share
// one where they were never told apart.
constexpr FailureInfo kFailures[] = {
    {FailureReason::None, 0, nullptr},
    {FailureReason::NoHeader, 1001, nullptr},
    {FailureReason::XrefUnreadable, 1002, nullptr},
    {FailureReason::NoStartxref, 1003, nullptr},
    {FailureReason::BadIndex, 1005, "Error: the document has no page %d\n"},
    {FailureReason::NoPages, 1005, "Error: the document has no pages\n"},
    {FailureReason::EmptyPath, 1005, nullptr},
    {FailureReason::Catalog, 1006, "Error: the page tree cannot be read\n"},
    {FailureReason::WrittenTwice, 1007, nullptr},
    {FailureReason::NotReadable, 1008, nullptr},
    {FailureReason::NullArgument, 1009, nullptr},
    {FailureReason::NoPageCount, 1010, "Error: the page tree has no page count\n"},
    {FailureReason::FileSize, 1011, nullptr},
};

constexpr bool InEnumOrder() {
  for (unsigned i = 0; i < sizeof kFailures / sizeof kFailures[0]; ++i)
    if (static_cast<unsigned>(kFailures[i].reason) != i) return false;
  return true;
}
static_assert(InEnumOrder() && sizeof kFailures / sizeof kFailures[0] ==
                                   static_cast<unsigned>(FailureReason::FileSize) + 1,
              "one row per reason, in the order of the enum");

}  // namespace

const FailureInfo& InfoOf(FailureReason reason) {
  const auto row = static_cast<unsigned>(reason);
  // A value outside the table gets the row of None, with code 0.
  return row < sizeof kFailures / sizeof kFailures[0] ? kFailures[row] : kFailures[0];
}

// The text for BadIndex holds a %d, so the caller has to supply the page number; reasons without a
// text share the general one.
const char* CopyFailureMessage(FailureReason reason) {
  const char* message = InfoOf(reason).copyMessage;
  return message ? message : "Error: the pages cannot be copied\n";
}

// A system error code wins: with 2 set, NoHeader yields 2, and 1001 only when the system code is
// 0.
int ErrorState::Code() const {
  return m_system != 0 ? m_system : InfoOf(m_reason).code;
}
