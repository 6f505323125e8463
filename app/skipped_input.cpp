/*
 * Works out why an input gave no page and writes that to the debug log. OpenFailureReason weighs
 * the error of the failed open against a fresh look at the path, and CopyFailureReason translates
 * the reason of a failed copy. LogSkippedInput turns the resulting SkipReason into words through
 * SkipReasonText.
 */
#include "app/skipped_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/diag.h"

const char* SkipReasonText(SkipReason reason) {
  switch (reason) {
    case SkipReason::Missing:
      return "missing";
    case SkipReason::Directory:
      return "a directory";
    case SkipReason::Empty:
      return "empty";
    case SkipReason::NotPdf:
      return "not a PDF";
    case SkipReason::Unreadable:
      return "unreadable";
    case SkipReason::PasswordNeeded:
      return "a password needed";
    case SkipReason::CopyForbidden:
      return "copying forbidden";
    case SkipReason::NoPages:
      return "no pages";
  }
  return "unreadable";
}

SkipReason OpenFailureReason(const std::string& path, const ErrorState& error) {
  if (path.empty() || error.reason() == FailureReason::EmptyPath) return SkipReason::Missing;
  // The file is looked at again: the open reports an empty file and a
  // directory like a missing one.
  struct stat st;
  // ENOTDIR means that a leading part of the path is no directory, as in "a.pdf/b.pdf", so the
  // file cannot exist. Other errors, such as a directory that may not be searched, say nothing
  // about its existence.
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? SkipReason::Missing : SkipReason::Unreadable;
  if (S_ISDIR(st.st_mode)) return SkipReason::Directory;
  // Only a regular file is judged by its size: a pipe can report 0 and still deliver data.
  if (S_ISREG(st.st_mode) && st.st_size == 0) return SkipReason::Empty;
  // Tested after the size, so that a file of no bytes is called empty rather than not a PDF.
  if (error.reason() == FailureReason::NoHeader) return SkipReason::NotPdf;
  return SkipReason::Unreadable;
}

SkipReason CopyFailureReason(FailureReason reason) {
  return reason == FailureReason::NoPages ? SkipReason::NoPages : SkipReason::Unreadable;
}

void LogSkippedInput(SkipReason reason, const std::string& name, const char* detail) {
  if (!InstalledDiagLog()) return;
  // The reason comes first: a long name is what the log's line length cuts.
  if (detail)
    DiagPrintf("skipped input (%s: %s): %s\n", SkipReasonText(reason), detail, name.c_str());
  else
    DiagPrintf("skipped input (%s): %s\n", SkipReasonText(reason), name.c_str());
}
