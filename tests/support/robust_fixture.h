// Small damaged and hostile documents, built byte by byte, and the ways the
// tests feed them to the program: reading every object from memory, or the
// whole merge run through files in a temporary directory.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/merge_app.h"
#include "base/memory_stream.h"
#include "fuzz/output_check.h"
#include "pdf/read/pdf_object.h"
#include "pdf/write/pdf_input.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

namespace robust {

// Catalog 1, pages root 2 and one page 3 with content 4: the frame most
// tests damage one part of.
inline test_support::PdfBuilder OnePage(
    const std::string& content = "BT /F1 12 Tf 72 720 Td (Hi) Tj ET") {
  test_support::PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  pdf.Stream(4, "", content);
  return pdf;
}

// An input document over bytes in memory.
class BytesInput : public PDFInput {
 public:
  explicit BytesInput(std::string bytes) : m_bytes(std::move(bytes)) {}
  std::unique_ptr<ByteStream> CreateStream() override {
    return std::make_unique<MemoryStream>(m_bytes.data(), m_bytes.size());
  }

 private:
  std::string m_bytes;
};

// Opens the bytes and reads every declared object; false when the open
// failed. `read` counts the objects that could be read.
inline bool ReadEverything(const std::string& bytes, int* read = nullptr) {
  BytesInput input(bytes);
  if (read) *read = 0;
  if (!input.Open("input.pdf")) return false;
  for (int n = 1; n <= input.ObjectCount(); ++n)
    if (input.ReadObject(n) && read) ++*read;
  int pages = input.PageCount();
  for (int i = 0; i < pages && i < 64; ++i) (void)input.PageObjectNumber(i);
  input.Close();
  return true;
}

class TempDir : public test_support::ScratchDir {
 public:
  TempDir() : ScratchDir("robustness") {}
};

// The merge run over the bytes as input "in.pdf": arguments are the given
// options, the input name (once per copy) and "out.pdf". Progress and
// messages are dropped. Yields the exit code; the output stays in dir.
inline int Merge(const TempDir& dir, const std::string& bytes,
                 const std::vector<std::string>& options = {}, int copies = 1) {
  std::string input = dir.Write("in.pdf", bytes);
  std::FILE* sink = std::fopen("/dev/null", "w");
  int code;
  {
    MergeApp app(sink, sink);
    app.AddArgument("-o");
    for (const std::string& option : options) app.AddArgument(option.c_str());
    for (int i = 0; i < copies; ++i) app.AddArgument(input.c_str());
    app.AddArgument(dir.Path("out.pdf").c_str());
    code = app.Run();
  }
  if (sink) std::fclose(sink);
  return code;
}

}  // namespace robust
