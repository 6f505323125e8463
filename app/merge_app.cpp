/*
 * Flattens the command line and nested control files into one argument list. AddArgument,
 * ReadControlFile and AddControlLine call one another recursively, with m_openControlFiles as the
 * stack that bounds the nesting. A control file that is refused is reported and sets m_resultCode,
 * but later arguments are still taken.
 */
#include "app/merge_app.h"

#include "app/merge_output.h"
#include "pdf/outlines/outline_node.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

MergeApp::MergeApp(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

void MergeApp::AddArgument(const char* text) {
  if (!text) return;
  if (text[0] == '-' && text[1] == '@') {
    ReadControlFile(text + 2);
    return;
  }
  if (text[0] == '-' && text[1] == '-') m_longOptionSeen = true;
  m_arguments.push_back(text);
}

void MergeApp::ReadControlFile(const char* path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "r"));
  struct stat st;
  // Opening a directory for reading can succeed, hence the separate check.
  if (!file || fstat(fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fprintf(m_err, "Cannot open control file (%s)\n", path);
    m_resultCode = kExitControlFileFailed;
    return;
  }
  std::pair<dev_t, ino_t> identity(st.st_dev, st.st_ino);
  // Compares device and inode, so another path to the same file is noticed too. Only files still
  // open count: naming one twice in succession reads it twice.
  if (std::find(m_openControlFiles.begin(), m_openControlFiles.end(), identity) !=
      m_openControlFiles.end()) {
    std::fprintf(m_err, "Control file (%s) includes itself, not read again\n", path);
    m_resultCode = kExitControlFileFailed;
    return;
  }
  if (static_cast<int>(m_openControlFiles.size()) >= kMaxControlDepth) {
    std::fprintf(m_err, "Control files nested too deeply, (%s) not read\n", path);
    m_resultCode = kExitControlFileFailed;
    return;
  }
  m_openControlFiles.push_back(identity);

  std::FILE* f = file.get();
  std::string text;
  bool atEnd = false;
  while (!atEnd) {
    text.clear();
    int c = 0;
    bool stopped = false;  // by a line end, a '^' or the end of the file
    // A line of exactly 5011 characters leaves this loop with its line end unread; the skip below
    // consumes it and no text is lost.
    while (static_cast<int>(text.size()) < kMaxControlLine) {
      c = std::getc(f);
      if (c == EOF || c == '\n' || c == '\r' || c == '^') {
        stopped = true;
        break;
      }
      text.push_back(static_cast<char>(c));
    }
    if (stopped && c == EOF) {
      atEnd = true;
    } else if (!stopped || c == '^') {
      // Drop the rest of the line: everything up to and including the next
      // control character.
      do {
        c = std::getc(f);
      } while (c != EOF && static_cast<unsigned char>(c) >= 32);
      atEnd = c == EOF;
    }
    // Also reached at the end of the file, so a last line without a line end counts. The empty
    // text between '\r' and '\n' is ignored there.
    AddControlLine(text);
  }
  m_openControlFiles.pop_back();
}

void MergeApp::AddControlLine(const std::string& text) {
  if (text.empty() || text[0] == '#') return;
  if (text[0] == '-') {
    // "-sbj Quarterly report": an option and its value on one line.
    size_t space = text.find(' ');
    // Splits at the first space only: "-sbj Quarterly report" gives "-sbj" and "Quarterly report".
    if (space != std::string::npos) {
      AddArgument(text.substr(0, space).c_str());
      AddArgument(text.substr(space + 1).c_str());
      return;
    }
  }
  AddArgument(text.c_str());
}
