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
#include "support/test_support.h"

namespace robust {

// The text of a PDF file with a classic cross-reference table over the
// objects given so far. Objects are numbered by the caller.
class PdfText {
 public:
  explicit PdfText(const char* version = "1.4") {
    text = std::string("%PDF-") + version + "\n%\xE2\xE3\xCF\xD3\n";
  }

  void Object(int number, const std::string& body) {
    offsets[number] = static_cast<int64_t>(text.size());
    text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  // dictEntries go inside << >>; the true /Length is added.
  void Stream(int number, const std::string& dictEntries, const std::string& data) {
    Object(number, "<< " + dictEntries + " /Length " + std::to_string(data.size()) +
                       " >>\nstream\n" + data + "\nendstream");
  }
  // The table, trailer (with /Size and the given entries) and startxref.
  std::string Finish(const std::string& trailerEntries = "/Root 1 0 R") {
    int size = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
    int64_t xref = static_cast<int64_t>(text.size());
    std::string out = text + "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < size; ++n) {
      char row[32];
      auto it = offsets.find(n);
      if (it == offsets.end())
        std::snprintf(row, sizeof row, "0000000000 65535 f \n");
      else
        std::snprintf(row, sizeof row, "%010lld 00000 n \n", static_cast<long long>(it->second));
      out += row;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " " + trailerEntries + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

  std::string text;
  std::map<int, int64_t> offsets;
};

// Catalog 1, pages root 2 and one page 3 with content 4: the frame most
// tests damage one part of.
inline PdfText OnePage(const std::string& content = "BT /F1 12 Tf 72 720 Td (Hi) Tj ET") {
  PdfText pdf;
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
