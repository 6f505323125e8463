// Why an operation failed: a reason of the program's own, or an error number
// of the system (errno), never one number that could be read as either. The
// table in failure.cpp is the one place that gives each reason the code the
// program shows for it (after "error=", and as its exit code when the output
// fails) and the message a failed copy reports.
#pragma once

#include <cstdint>

enum class FailureReason : uint8_t {
  None,
  NoHeader,        // no "%PDF-" near the start of an input
  XrefUnreadable,  // the cross-reference table or stream cannot be read
  NoStartxref,     // no usable "startxref"
  BadIndex,        // a page or object index beyond the document's
  NoPages,         // the document has no page at all (reported as BadIndex)
  EmptyPath,       // the name of a file to open or create is empty
  Catalog,         // no catalog or page tree that can be read
  WrittenTwice,    // an output object number written a second time
  NotReadable,     // an output part made a second time, or not readable
  NullArgument,    // nothing given where something must be
  NoPageCount,     // the page-tree root has no /Count
  FileSize,        // the size of an input cannot be had
};

struct FailureInfo {
  FailureReason reason;
  int code;
  // First line of a failed copy's report; null: the general one.
  const char* copyMessage;
};

// The row of the table for reason.
const FailureInfo& InfoOf(FailureReason reason);
// The line a failed copy reports for reason, with its line end; one with a
// page number takes it through "%d".
const char* CopyFailureMessage(FailureReason reason);

// The program's exit codes that are not the code of a failure: the run's
// outcome, not why an operation failed.
enum ExitCode : int32_t {
  kExitInputNotFound = 1001,
  kExitOutputExists = 1007,
  kExitCopyFailed = 1009,
  kExitControlFileFailed = 1009,
  kExitPasswordFailed = 22,
  // A long option's value is wrong or missing; the run stopped before it
  // wrote anything. Its message names the option and what is wrong.
  kExitBadOptionValue = 1020,
};
inline constexpr const char kBadOptionValueMessage[] = "mergepdf: bad value for --%s: %s\n";

// What lastError holds: nothing, a reason, or a system error number.
class ErrorState {
 public:
  constexpr ErrorState() = default;
  // Implicit, so that a reason is assigned as it is named.
  constexpr ErrorState(FailureReason reason) : m_reason(reason) {}
  // errno 0 is no error.
  static constexpr ErrorState System(int number) {
    ErrorState state;
    state.m_system = number;
    return state;
  }

  constexpr explicit operator bool() const {
    return m_reason != FailureReason::None || m_system != 0;
  }
  constexpr FailureReason reason() const { return m_reason; }
  constexpr int systemError() const { return m_system; }
  // The number shown for it: the system's error number, or the code of the
  // reason; 0 for none.
  int Code() const;

  constexpr bool operator==(const ErrorState&) const = default;

 private:
  FailureReason m_reason = FailureReason::None;
  int m_system = 0;
};
