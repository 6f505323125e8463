// Why an input gave the output no page, told through the debug log: the
// lines on standard error ("not found, skipped", "protected and password
// is wrong") are read by callers and say the same for many causes.
#pragma once

#include <string>

#include "base/failure.h"

enum class SkipReason {
  Missing,
  Directory,
  Empty,
  NotPdf,
  Unreadable,
  PasswordNeeded,
  CopyForbidden,
  NoPages,
};

// The words the log uses for reason.
const char* SkipReasonText(SkipReason reason);

// Why the file at `path` could not be opened as a document, from the file
// itself and the error its open left.
SkipReason OpenFailureReason(const std::string& path, const ErrorState& error);

// Why a copy that failed gave no page, from the reason the copy reported.
SkipReason CopyFailureReason(FailureReason reason);

// Writes "skipped input (REASON): NAME" to the debug log; `detail`, when
// given, follows the reason after a colon.
void LogSkippedInput(SkipReason reason, const std::string& name, const char* detail = nullptr);
