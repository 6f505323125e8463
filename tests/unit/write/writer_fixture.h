// Shared helpers of the writer tests: a scratch directory per test, reading a
// written file back, and a small scanner for the objects, cross-reference
// table and trailer of an output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/write/pdf_output.h"
#include "support/test_support.h"

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_scratch.ok());
    dir = m_scratch.path();
  }

  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Writes a trivial page dictionary for page `number` (tagged) under parent.
  static void WritePage(PdfOutput& out, int number, int parent) {
    ASSERT_TRUE(out.BeginObject(number, 0));
    out.WriteToken("<<");
    out.NewLine();
    out.WriteToken("/Type");
    out.WriteToken("/Page");
    out.NewLine();
    out.WriteToken("/Parent");
    out.WriteReference(parent, 0);
    out.NewLine();
    out.WriteToken("/MediaBox");
    out.WriteToken("[0 0 200 100]");
    out.NewLine();
    out.WriteToken(">>");
    out.EndObj();
  }

  // Registers and writes `count` pages; returns their output numbers.
  static std::vector<int> AddPages(PdfOutput& out, int count) {
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) {
      int page = out.NewObjectNumber();
      int parent = out.AddPage(page);
      WritePage(out, page, parent);
      numbers.push_back(page % TokenWriter::kTagged);
    }
    return numbers;
  }

  test_support::ScratchDir m_scratch{"writer"};
  std::filesystem::path dir;
};

// The objects of an output, by number, with their offsets.
struct ParsedOutput {
  struct Object {
    size_t offset;
    // Between "N 0 obj" and "endobj" and their line ends, "\r\n" or, in a
    // compact output, "\n".
    std::string body;
  };
  std::map<int, Object> objects;
  std::string xref;  // from "xref" up to "trailer"
  std::string trailer;
  size_t xrefOffset = 0;

  explicit ParsedOutput(const std::string& file) {
    static const std::regex header("(^|\n)(\\d+) 0 obj\r?\n");
    for (auto it = std::sregex_iterator(file.begin(), file.end(), header);
         it != std::sregex_iterator(); ++it) {
      size_t start = static_cast<size_t>(it->position(2));
      size_t bodyStart = static_cast<size_t>(it->position(0) + it->length(0));
      size_t end = std::min(file.find("endobj\r\n", bodyStart), file.find("endobj\n", bodyStart));
      if (end == std::string::npos) continue;
      objects[std::stoi((*it)[2])] = Object{start, file.substr(bodyStart, end - bodyStart)};
    }
    xrefOffset = file.rfind("\r\nxref\r\n");
    if (xrefOffset != std::string::npos) {
      xrefOffset += 2;
      size_t trailerAt = file.find("trailer\r\n", xrefOffset);
      xref = file.substr(xrefOffset, trailerAt - xrefOffset);
      trailer = file.substr(trailerAt);
    }
  }

  // Numbers listed in the /Kids of a /Pages body.
  static std::vector<int> Kids(const std::string& body) {
    std::vector<int> kids;
    size_t open = body.find("/Kids [");
    size_t close = body.find(']', open);
    if (open == std::string::npos || close == std::string::npos) return kids;
    std::string list = body.substr(open + 7, close - open - 7);
    static const std::regex ref("(\\d+) 0 R");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), ref);
         it != std::sregex_iterator(); ++it)
      kids.push_back(std::stoi((*it)[1]));
    return kids;
  }
  static int IntAfter(const std::string& body, const std::string& key) {
    size_t at = body.find(key + " ");
    return at == std::string::npos ? -1 : std::atoi(body.c_str() + at + key.size() + 1);
  }
};

inline bool QpdfAvailable() {
  return std::system("qpdf --version >/dev/null 2>&1") == 0;
}

// Runs qpdf --check; returns its exit code and fills the report.
inline int QpdfCheck(const std::string& path, std::string& report) {
  std::string command = "qpdf --check '" + path + "' 2>&1";
  report.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) report += buffer;
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
