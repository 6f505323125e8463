// Helpers shared by the unit tests: small PDF files written as text (the
// builder of pdf_builder.h), files read back whole, value trees parsed from
// text, and shell commands for the independent readers (qpdf, pdftoppm,
// pypdf).
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"
#include "support/pdf_builder.h"

namespace test_support {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Bodies of the objects of a file the program wrote, by object number: the text between
// "N 0 obj" and "endobj".
inline std::map<int, std::string> ObjectBodies(const std::string& file) {
  std::map<int, std::string> bodies;
  static const std::regex header("(^|\r\n)(\\d+) 0 obj\r\n");
  for (auto it = std::sregex_iterator(file.begin(), file.end(), header);
       it != std::sregex_iterator(); ++it) {
    size_t start = static_cast<size_t>(it->position(0) + it->length(0));
    size_t end = file.find("endobj\r\n", start);
    if (end != std::string::npos) bodies[std::stoi((*it)[2])] = file.substr(start, end - start);
  }
  return bodies;
}

// A value tree parsed from PDF text, without a document behind it.
inline std::unique_ptr<PdfValue> ParseValue(const std::string& text) {
  MemorySource source(text.data(), static_cast<int64_t>(text.size()));
  PdfParser parser(&source, ' ', nullptr);
  return parser.ParseNext();
}

// Standard output and error of a shell command; its exit code, -1 when it
// did not exit normally.
inline int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool ToolAvailable(const std::string& probe) {
  std::string ignored;
  return RunCommand(probe, ignored) == 0;
}

// A directory of its own under the system's temporary directory, removed
// with everything in it when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !m_path.empty(); }
  const std::string& path() const { return m_path; }
  std::string Path(const std::string& name) const { return m_path + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = Path(name);
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::string Read(const std::string& name) const { return ReadFile(Path(name)); }

 private:
  std::string m_path;
};

}  // namespace test_support
