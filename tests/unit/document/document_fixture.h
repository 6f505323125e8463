// Helpers of the tests of document-level structures: documents of a few
// pages written to a scratch directory, their labels read back, and an
// output their pages are copied into.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pdf/document/input_page_labels.h"
#include "pdf/document/page_label_ranges.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "support/test_support.h"

namespace document_test {

constexpr int T = TokenWriter::kTagged;

inline std::string Text(const PageLabel& label) {
  return label.style + "|" + label.prefix + "|" + std::to_string(label.number);
}

class DocumentPartsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_scratch.ok()); }

  // Object 1 the catalog with catalogExtra, 2 the page tree of `pages`
  // pages (objects 3 onward), then `extra`, numbered after the pages.
  std::string Document(int pages, const std::string& catalogExtra,
                       const std::vector<std::string>& extra = {},
                       const std::string& pageExtra = "") {
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"};
    for (int i = 0; i < pages; ++i)
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] " + pageExtra +
                        " >>");
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::string path = m_scratch.path() + "/in" + std::to_string(m_files++) + ".pdf";
    std::ofstream(path, std::ios::binary) << test_support::BuildPdf(objects);
    return path;
  }

  std::vector<std::string> Labels(const std::string& path, int pages) {
    PDFInput reader;
    EXPECT_TRUE(reader.Open(path.c_str()));
    InputPageLabels labels;
    labels.Read(reader);
    std::vector<std::string> texts;
    for (int i = 0; i < pages; ++i) texts.push_back(Text(labels.LabelOf(i)));
    reader.Close();
    return texts;
  }

  std::string OutPath() const { return m_scratch.path() + "/out.pdf"; }

  // Every page of the document copied into a new output, the input left
  // open.
  void CopyPages(const std::string& path) {
    ASSERT_TRUE(output.Create(OutPath().c_str()));
    ASSERT_TRUE(input.Open(path.c_str()));
    ASSERT_TRUE(input.BeginCopy(&output, {1, -1}));
  }

  test_support::ScratchDir m_scratch{"document"};
  int m_files = 0;
  PdfOutput output;
  PDFInput input;
};

}  // namespace document_test
