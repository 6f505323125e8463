// Helpers of the destination and outline tests: a scratch directory, small
// PDF files written object by object with a correct cross-reference table,
// values parsed from text, and the oracles (qpdf, pypdf, Ghostscript).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "support/test_support.h"

using test_support::BuildPdf;
using test_support::ObjectBodies;
using test_support::ParseValue;
using test_support::ReadFile;
using test_support::RunCommand;
using test_support::ToolAvailable;

// Objects 1 (catalog, with `catalogExtra`), 2 (pages) and 3..2+n (pages),
// followed by `extra` as objects 3+n onward.
inline std::vector<std::string> DocumentObjects(int pageCount, const std::string& catalogExtra,
                                                const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  std::string kids;
  for (int i = 0; i < pageCount; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pageCount) +
                    " >>");
  for (int i = 0; i < pageCount; ++i)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
  objects.insert(objects.end(), extra.begin(), extra.end());
  return objects;
}

// The number N of the first "<key> N 0 R" in body, -1 when absent.
inline int RefAfter(const std::string& body, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(body, match, std::regex(key + " (\\d+) 0 R"))) return -1;
  return std::stoi(match[1]);
}

// A pypdf script that prints the outline of `path`, an item a line: its
// title indented two spaces a level, then its target page's index (-1 when
// it has none).
inline constexpr const char* kPrintOutline = R"(
r = pypdf.PdfReader(path)
def show(items, depth):
    for it in items:
        if isinstance(it, list):
            show(it, depth + 1)
        else:
            print("  " * depth + it.title, r.get_destination_page_number(it))
show(r.outline, 0)
)";

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_scratch.ok());
    dir = m_scratch.path();
  }

  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  std::string WritePdf(const std::string& name, const std::vector<std::string>& objects,
                       const std::string& trailerEntries = "/Root 1 0 R") {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << BuildPdf(objects, trailerEntries);
    return path;
  }

  // Runs a pypdf script on `pdf` (available as the variable `path`); its
  // standard output, or "" with a failure when Python fails.
  std::string Pypdf(const std::string& pdf, const std::string& script) {
    std::string scriptPath = PathOf("probe.py");
    std::ofstream(scriptPath) << "import sys, logging, pypdf\nlogging.disable(logging.CRITICAL)\n"
                                 "path = sys.argv[1]\n"
                              << script << "\n";
    std::string output;
    int code = RunCommand("/usr/bin/python3 '" + scriptPath + "' '" + pdf + "'", output);
    EXPECT_EQ(code, 0) << output;
    return code == 0 ? output : std::string();
  }

  test_support::ScratchDir m_scratch{"outlines"};
  std::filesystem::path dir;
};
