// The application object of the merge program: it stores every argument in
// order (reading control files named with "-@" in place) and runs the job.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/argument_list.h"
#include "app/catalog_info.h"
#include "app/switches.h"

class MergeOutput;
class OutlineRoot;
class OutputEncryption;

class MergeApp : public Application {
 public:
  // Longest useful text of a control-file line.
  static constexpr int kMaxControlLine = 5011;
  // Control files may include control files; a chain deeper than this is
  // taken to be a runaway and is not followed.
  static constexpr int kMaxControlDepth = 64;

  // Progress goes to out, failure messages to err.
  explicit MergeApp(std::FILE* out = stdout, std::FILE* err = stderr);
  ~MergeApp() override;
  MergeApp(const MergeApp&) = delete;
  MergeApp& operator=(const MergeApp&) = delete;

  // An argument beginning with "-@" names a control file whose lines are
  // added in its place; any other argument is stored. Every argument is
  // kept, so the last one is always the real output name.
  void AddArgument(const char* text) override;
  int32_t Run() override;

  // A copy of every argument stored.
  std::vector<std::string> Arguments() const { return m_arguments.Copy(); }
  const RunSettings& Settings() const { return m_settings; }
  int32_t ResultCode() const { return m_resultCode; }

 private:
  void ReadControlFile(const char* path);
  void AddControlLine(const std::string& text);
  // The merge run's steps.
  bool CopySelectedPages(class MergeInput& input);
  static bool InputChanged(class MergeInput& input);
  void ReportSystemError();
  // The first line of a failed copy: the system's report when the system
  // failed it, else what failed.
  void ReportCopyFailure(MergeInput& input);
  void Progress(const char* text);
  void FlushProgress();
  void DiscardTemporary();

  std::FILE* m_out;
  std::FILE* m_err;
  ArgumentList m_arguments;
  // Whether any argument begins with "--": only then can a long option
  // have a bad value, and the list is read once more before the run.
  bool m_longOptionSeen = false;
  RunSettings m_settings;
  int32_t m_resultCode = 0;
  // Identity (device, inode) of each control file being read, outermost
  // first, so that a file that includes itself is noticed.
  std::vector<std::pair<dev_t, ino_t>> m_openControlFiles;
  // Before the output, which writes with it until it is closed.
  std::unique_ptr<OutputEncryption> m_encryption;
  std::unique_ptr<MergeOutput> m_output;
  std::unique_ptr<OutlineRoot> m_outlineRoot;
  // What the page import records for the information dictionary.
  DocumentInfo m_documentInfo;
  // The output is written under this name and renamed when it is complete.
  std::string m_temporary;
};
