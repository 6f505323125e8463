// Small damaged and hostile documents, built byte by byte, and the ways the
// tests feed them to the program: reading every object from memory, or the
// whole merge run through files in a temporary directory. Hostile inputs,
// made to make the reader or the copy recurse, loop or grow without end,
// are tested beside the code they attack, each through ExpectSoundMerges.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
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

// A one-page document: catalog 1 with catalogEntries, pages 2, page 3 with
// pageEntries and content 4; `more` adds objects from 10 on.
inline std::string Frame(const std::string& pageEntries, const std::string& catalogEntries,
                         const std::function<void(test_support::PdfBuilder&)>& more = nullptr) {
  test_support::PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R " +
                    pageEntries + " >>");
  pdf.Stream(4, "", "0 0 1 rg 10 10 50 50 re f");
  if (more) more(pdf);
  return pdf.Finish();
}

inline std::string Repeat(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct HostileCase {
  const char* name;
  std::function<std::string()> build;
  // Everything reachable is carried over; false where the copy stops at
  // its nesting bound and leaves references to objects it did not write.
  bool complete = true;
};

// Each document of a one-page frame reads object by object and merges to a
// sound one-page output without overflowing the stack.
inline void ExpectSoundMerges(const std::vector<HostileCase>& cases) {
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pdf = c.build();
    EXPECT_TRUE(ReadEverything(pdf));
    TempDir dir;
    ASSERT_EQ(Merge(dir, pdf, {"-xann"}), 0);
    output_check::Report report = output_check::Check(dir.Read("out.pdf"));
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.pages, 1);
    if (c.complete) {
      EXPECT_EQ(report.dangling, "");
    }
  }
}

}  // namespace robust
