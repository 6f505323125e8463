// The merge run: check the output name, create the output, take the inputs
// strictly one after the other (open, authenticate, copy the selected
// pages, close), then write the outline and close the output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/catalog_info.h"
#include "app/help_text.h"
#include "app/input_security.h"
#include "app/long_options.h"
#include "app/merge_app.h"
#include "app/merge_input.h"
#include "app/merge_output.h"
#include "app/output_protection.h"
#include "app/page_range.h"
#include "app/signal_cleanup.h"
#include "app/skipped_input.h"
#include "base/diag.h"
#include "base/failure.h"
#include "base/heap_return.h"
#include "pdf/outlines/outline_node.h"
#include "pdf/security/output_encryption.h"
#include "pdf/write/copy_hook.h"
#include "pdf/write/named_dest_register.h"
#include "pdf/write/pdf_output.h"

namespace {

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Whether path names something other than a plain file or nothing.
bool NamesSpecialFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// A name beside the output, in the same directory, so that the final rename
// stays on one file system.
std::string TemporaryBeside(const std::string& output) {
  std::string dir = ".";
  size_t slash = output.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : output.substr(0, slash);
  std::string pattern = dir + "/.mergepdf-XXXXXX";
  // A signal between the creation and the guard would leave the file.
  CleanupSignalsHeld held;
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return std::string();
  ::close(fd);
  GuardTemporary(pattern.c_str());
  return pattern;
}

// Gives the finished temporary the output's name. An existing regular file
// is swapped out atomically and then removed: a plain rename over it makes
// ext4 write the whole new file out before returning (its guard for
// programs that never sync), which took longer than the merge itself. A
// merge does not sync its output either way; what matters is that the name
// never shows an unfinished file. 0 or errno.
int ReplaceWith(const std::string& temporary, const std::string& output) {
#ifdef RENAME_EXCHANGE
  struct stat st;
  if (::lstat(output.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, output.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temporary.c_str());
    return 0;
  }
#endif
  return ::rename(temporary.c_str(), output.c_str()) == 0 ? 0 : errno;
}

// Pages copied with the subtree above them stand in the tree as one leaf
// that counts them, which the page list may not have.
bool OutputHasPages(const PdfOutput& output) {
  if (output.pageCount() > 0) return true;
  for (const PdfOutput::PageLeaf& leaf : output.pageLeaves())
    if (leaf.count > 0) return true;
  return false;
}

}  // namespace

MergeApp::~MergeApp() {
  DiscardTemporary();
}

void MergeApp::DiscardTemporary() {
  m_outlineRoot.reset();
  if (m_output) {
    m_output->Close();
    m_output.reset();
  }
  if (!m_temporary.empty()) {
    CleanupSignalsHeld held;
    ::unlink(m_temporary.c_str());
    GuardTemporary(nullptr);
    m_temporary.clear();
  }
}

void MergeApp::ReportSystemError() {
  const int error = errno;
  FlushProgress();
  std::fprintf(m_err, "Error: %s\n", std::strerror(error));
  errno = error;
}

// Progress that cannot be shown (standard output closed by the reader)
// changes nothing else: the error number the run reports stays the copy's.
void MergeApp::Progress(const char* text) {
  const int error = errno;
  std::fputs(text, m_out);
  errno = error;
}

void MergeApp::FlushProgress() {
  const int error = errno;
  std::fflush(m_out);
  errno = error;
}

void MergeApp::ReportCopyFailure(MergeInput& input) {
  if (errno != 0) {
    const int error = errno;
    LogSkippedInput(SkipReason::Unreadable, input.name(), std::strerror(error));
    errno = error;
    ReportSystemError();
    return;
  }
  FlushProgress();
  FailureReason reason = input.lastError.reason();
  if (reason == FailureReason::BadIndex && input.pageCursor == 0 && input.PageCount() <= 0)
    reason = FailureReason::NoPages;
  LogSkippedInput(CopyFailureReason(reason), input.name());
  if (reason == FailureReason::BadIndex)
    std::fprintf(m_err, CopyFailureMessage(reason), input.missingPage);
  else
    std::fputs(CopyFailureMessage(reason), m_err);
}

int32_t MergeApp::Run() {
  if (m_arguments.size() == 1 && m_longOptionSeen) {
    const std::string only = m_arguments[0];
    if (only == "--help" || only == "--version") {
      Progress(only == "--help" ? HelpText().c_str() : VersionText().c_str());
      FlushProgress();
      return m_resultCode;
    }
  }
  if (m_arguments.size() < 2) {
    Progress("Merge PDF Pages - A helper-program for Quelmoriz.\n\n");
    FlushProgress();
    return m_resultCode;
  }
  const int last = static_cast<int>(m_arguments.size()) - 1;
  const std::string outputName = m_arguments[static_cast<size_t>(last)];
  if (m_longOptionSeen) {
    // Before the output exists: a bad value leaves no trace.
    const std::string badValue = FindBadOptionValue(m_arguments);
    if (!badValue.empty()) {
      std::fputs(badValue.c_str(), m_err);
      return kExitBadOptionValue;
    }
  }
  int pos = ScanGlobalSwitches(m_arguments, m_settings);
  if (m_settings.EncryptOutput) {
    std::string wrong;
    m_encryption = MakeOutputEncryption(m_settings, &wrong);
    if (!m_encryption) {
      std::fputs(wrong.c_str(), m_err);
      return kExitBadOptionValue;
    }
  }

  if (!m_settings.OverwriteOutput && FileExists(outputName)) {
    std::fputs("output file exist\n", m_err);
    return kExitOutputExists;
  }
  m_output = std::make_unique<MergeOutput>(m_settings);
  m_output->SetCompact(m_settings.Compact);
  // A device, pipe or socket is written to as it is: a rename would put a
  // plain file in its place (as root, a PDF file where /dev/null was).
  const bool direct = NamesSpecialFile(outputName);
  if (!direct) m_temporary = TemporaryBeside(outputName);
  if ((!direct && m_temporary.empty()) ||
      !m_output->Create(direct ? outputName.c_str() : m_temporary.c_str())) {
    int code = !direct && m_temporary.empty() ? errno : m_output->lastError.Code();
    errno = code;
    ReportSystemError();
    std::fprintf(m_err, "cannot create %s\n", outputName.c_str());
    DiscardTemporary();
    return code;
  }
  m_output->SetKeepFormFonts(m_settings.KeepFormFonts);
  if (m_encryption) m_output->SetEncryption(m_encryption.get());
  if (m_settings.OutlineMode != OutlineStyle::None)
    m_outlineRoot = std::make_unique<OutlineRoot>(m_output.get());

  // A run whose named inputs all failed leaves no output; a run without any
  // input still writes its empty document, and so does one whose inputs
  // were read but selected no page.
  bool inputNamed = false;
  bool inputCopied = false;
  // Objects read between trims of the heap.
  HeapReturn heapReturn(16384);
  int widgetsWithoutAppearance = 0;
  while (pos < last) {
    int at = ScanInputOptions(m_arguments, pos, m_settings, m_err);
    if (at == kNoMoreInputs) break;
    const std::string name = m_arguments[static_cast<size_t>(at)];
    inputNamed = true;
    // Declared first so that it outlives the input it is installed on.
    std::unique_ptr<CopyHook> diverter = m_output->NewInputDiverter();
    auto input =
        std::make_unique<MergeInput>(m_settings, m_output.get(), m_outlineRoot.get(), name);
    input->AddCopyHook(diverter.get());
    input->documentInfo = &m_documentInfo;
    input->pageLabels = &m_output->PageLabels();
    bool opened = input->Open(name.c_str());
    // An encrypted input is authenticated before anything but its
    // encryption dictionary is read: only then is it known to be readable.
    InputAccess access = InputAccess::Opened;
    std::string problem;
    if (opened && input->Encrypted()) {
      const SecretText* password = m_settings.InputPassword ? &*m_settings.InputPassword : nullptr;
      access = OpenEncryptedInput(*input, password, &problem);
      opened = access != InputAccess::Unreadable;
    }
    if (!opened) {
      LogSkippedInput(OpenFailureReason(name, input->lastError), name);
      m_resultCode = kExitInputNotFound;
      FlushProgress();
      if (m_settings.AbortOnError) {
        std::fprintf(m_err, "%s not found, abort.\n", name.c_str());
        input.reset();
        DiscardTemporary();
        return kExitInputNotFound;
      }
      std::fprintf(m_err, "%s not found, skipped\n", name.c_str());
      m_settings.SkipInputOutlines = false;
      pos = at + 1;
      continue;
    }
    Progress(name.c_str());
    m_settings.InputPassword.reset();
    if (access == InputAccess::PasswordUnusable) {
      FlushProgress();
      std::fprintf(m_err, "mergepdf: the password given for %s cannot be used: %s\n", name.c_str(),
                   problem.c_str());
    }
    if (access != InputAccess::Opened) {
      // The printed line stays what callers read, whatever the cause.
      if (access == InputAccess::CopyForbidden)
        LogSkippedInput(SkipReason::CopyForbidden, name,
                        "by its permissions, no password is wrong");
      else if (access == InputAccess::PasswordNeeded)
        LogSkippedInput(SkipReason::PasswordNeeded, name);
      else if (access == InputAccess::PasswordUnusable)
        LogSkippedInput(SkipReason::PasswordNeeded, name, problem.c_str());
      else
        LogSkippedInput(SkipReason::Unreadable, name, "encryption not supported");
      if (m_settings.AbortOnError) {
        Progress(" protected and password is wrong. Aborting\n");
        FlushProgress();
        input.reset();
        DiscardTemporary();
        return kExitPasswordFailed;
      }
      Progress(" protected and password is wrong. Skipping. \n");
      FlushProgress();
      pos = at + 1;
      continue;
    }
    Progress("..");
    FlushProgress();
    if (m_settings.InputLabel) {
      Progress(" (");
      Progress(m_settings.InputLabel->c_str());
      Progress(")");
    }

    input->SetErrorStream(m_err);
    input->AddCopyHook(m_output->BeginInputStructure(*input));
    const PdfOutput::PageMark pagesBefore = m_output->MarkPages();
    const size_t itemsBefore = m_outlineRoot ? m_outlineRoot->ChildCount() : 0;
    // Set by the copy only if the system failed it.
    errno = 0;
    bool copied = CopySelectedPages(*input) && !InputChanged(*input);
    if (copied) {
      // Nothing was copied before it and no other input is named after it.
      m_output->SetOnlyInput(!inputCopied && at + 1 >= last);
      m_output->MergeCatalog(*input, input->catalog.get());
      if (input->DestTreeRoot() > 0) {
        // The output collects the names whose pages arrived.
        input->RegisterNamedDests(dynamic_cast<NamedDestRegister*>(m_output.get()));
      }
      copied = !InputChanged(*input);
    }
    if (copied) inputCopied = true;
    widgetsWithoutAppearance += input->WidgetsWithoutAppearance();
    if (!copied) {
      if (InputChanged(*input)) {
        // What was read may be anything: none of its pages are kept.
        m_output->DropPagesSince(pagesBefore);
        if (m_outlineRoot) m_outlineRoot->DropChildrenSince(itemsBefore);
        input->lastError = ErrorState::System(EIO);
        errno = EIO;
      }
      ReportCopyFailure(*input);
      std::fprintf(m_err, "Error copying file, error=%d\n", input->lastError.Code());
      m_resultCode = kExitCopyFailed;
    }
    input->Close();
    m_settings.PageRange.reset();
    Progress("\n");
    FlushProgress();
    if (m_settings.AbortOnError && m_resultCode != 0) {
      input.reset();
      DiscardTemporary();
      return m_resultCode;
    }
    m_settings.SkipInputOutlines = false;
    pos = at + 1;
    // What the input held is gone before the heap is trimmed.
    const size_t objects = static_cast<size_t>(std::max(input->ObjectCount(), 1));
    input.reset();
    heapReturn.AfterUnit(objects);
  }

  if (inputNamed && !inputCopied && !OutputHasPages(*m_output)) {
    // A document without pages would only replace what the name held.
    DiagPrintf("no input gave a page: %s is not written\n", outputName.c_str());
    DiscardTemporary();
    return m_resultCode;
  }
  if (widgetsWithoutAppearance > 0)
    DiagPrintf("flattened forms: %d widgets have no appearance stream and draw nothing\n",
               widgetsWithoutAppearance);
  if (m_outlineRoot) {
    m_outlineRoot->Write();
    m_outlineRoot.reset();
  }
  WriteDocumentInfo(*m_output, m_settings, m_documentInfo, stdin, m_err);
  m_output->SetWrittenInfo(std::move(m_documentInfo.Written));
  if (!m_output->Close()) {
    int code = m_output->lastError.Code();
    errno = code;
    ReportSystemError();
    std::fprintf(m_err, "Error closing output, error=%d\n", code);
    DiscardTemporary();
    return code;
  }
  if (direct) {
    m_output.reset();
    return m_resultCode;
  }
  // Only a complete file takes the output's name.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(m_temporary.c_str(), 0666 & ~mask);
  int code = 0;
  {
    CleanupSignalsHeld held;
    code = ReplaceWith(m_temporary, outputName);
    if (code == 0) {
      GuardTemporary(nullptr);
      m_temporary.clear();
    }
  }
  if (code != 0) {
    errno = code;
    ReportSystemError();
    std::fprintf(m_err, "Error closing output, error=%d\n", code);
    DiscardTemporary();
    return code;
  }
  m_output.reset();
  return m_resultCode;
}

// An input truncated or rewritten while it was read: its pages may hold
// anything (the reader saw zeros where the file had gone).
bool MergeApp::InputChanged(MergeInput& input) {
  return input.stream && input.stream->InputChanged();
}

bool MergeApp::CopySelectedPages(MergeInput& input) {
  PageRange range = ParsePageRange(m_settings.PageRange ? m_settings.PageRange->c_str() : nullptr);
  if (range.last == -1 || range.last >= range.first) {
    bool ok = input.BeginCopy(m_output.get(), {range.first, range.last});
    input.FinishPages();
    return ok;
  }
  // A reversed range counts the pages the tree really has, whatever its
  // root claims.
  int count = input.Tree().count();
  int start = range.first >= 1 && range.first <= count ? range.first : count;
  if (start < range.last) return true;
  bool ok = true;
  for (int page = start; page >= range.last; --page) ok = input.CopyPageAlone(page) && ok;
  return ok;
}
