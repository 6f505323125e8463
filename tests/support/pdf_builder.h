// The one builder of the tests' PDF files: objects written as text in the
// order the test gives them, with their offsets remembered, so that a test
// states exactly the structure it needs (classic table, cross-reference
// stream, several updates) and can then damage any byte of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// "%PDF-<version>" and the comment of four bytes above 127 that marks a
// file as binary.
inline std::string BinaryHeader(const std::string& version = "1.4") {
  return "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
}

// "%PDF-<version>" alone.
inline std::string PlainHeader(const std::string& version = "1.4") {
  return "%PDF-" + version + "\n";
}

class PdfBuilder {
 public:
  // How the rows of a classic table end: both are the two bytes the format
  // allows, so offsets do not depend on the choice.
  enum class RowEnd { SpaceLf, CrLf };

  explicit PdfBuilder(std::string header = BinaryHeader()) : m_text(std::move(header)) {}
  // A file as many writers make it: the header line alone (junk may
  // precede it), rows ending in CR LF.
  static PdfBuilder Plain(std::string header = PlainHeader()) {
    PdfBuilder b(std::move(header));
    b.RowsEndIn(RowEnd::CrLf);
    return b;
  }

  // Appends "n 0 obj <body> endobj" and records its offset.
  PdfBuilder& Object(int number, const std::string& body) {
    m_offsets[number] = End();
    m_text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    return *this;
  }
  // A stream object: dictEntries go inside << >>, the true /Length is added.
  PdfBuilder& Stream(int number, const std::string& dictEntries, const std::string& data) {
    return Object(number, "<< " + dictEntries + " /Length " + std::to_string(data.size()) +
                              " >>\nstream\n" + data + "\nendstream");
  }
  PdfBuilder& Raw(const std::string& bytes) {
    m_text += bytes;
    return *this;
  }
  // Offsets are counted from the header, which junk may precede.
  PdfBuilder& HeaderAt(int64_t base) {
    m_base = base;
    return *this;
  }
  PdfBuilder& RowsEndIn(RowEnd end) {
    m_rowEnd = end;
    return *this;
  }

  int64_t Offset(int number) const { return m_offsets.at(number); }
  const std::map<int, int64_t>& offsets() const { return m_offsets; }
  // Where the next byte goes, counted as offsets are.
  int64_t End() const { return static_cast<int64_t>(m_text.size()) - m_base; }

  // A classic table over objects 0..size-1 (by default up to the highest
  // object written) and its trailer, which holds /Size and trailerEntries;
  // returns the offset of "xref". Objects not written are free.
  int64_t Xref(const std::string& trailerEntries, int size = -1) {
    int64_t at = End();
    if (size < 0) size = m_offsets.empty() ? 1 : m_offsets.rbegin()->first + 1;
    const char* end = m_rowEnd == RowEnd::CrLf ? "\r\n" : " \n";
    m_text += "xref\n0 " + std::to_string(size) + "\n";
    for (int i = 0; i < size; ++i) {
      char row[32];
      auto it = m_offsets.find(i);
      if (it == m_offsets.end())
        std::snprintf(row, sizeof row, "0000000000 65535 f%s", end);
      else
        std::snprintf(row, sizeof row, "%010lld 00000 n%s", static_cast<long long>(it->second),
                      end);
      m_text += row;
    }
    m_text += "trailer\n<< /Size " + std::to_string(size) + " " + trailerEntries + " >>\n";
    return at;
  }
  PdfBuilder& StartXref(int64_t at) {
    m_text += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    return *this;
  }
  // The table, its trailer and startxref: the file is complete.
  std::string Finish(const std::string& trailerEntries = "/Root 1 0 R") {
    StartXref(Xref(trailerEntries));
    return m_text;
  }

  std::string& text() { return m_text; }
  const std::string& text() const { return m_text; }

 private:
  std::string m_text;
  std::map<int, int64_t> m_offsets;
  int64_t m_base = 0;
  RowEnd m_rowEnd = RowEnd::SpaceLf;
};

// A file of one table: object i + 1 has the body objects[i]. The catalog is
// object 1 unless the trailer entries say otherwise.
inline std::string BuildPdf(const std::vector<std::string>& objects,
                            const std::string& trailerEntries = "/Root 1 0 R") {
  PdfBuilder pdf;
  for (size_t i = 0; i < objects.size(); ++i) pdf.Object(static_cast<int>(i) + 1, objects[i]);
  return pdf.Finish(trailerEntries);
}

// A one-table file with the usual catalog (1), page tree (2) and `pages`
// pages (3 onward), in the plain layout.
inline std::string SimplePdf(int pages) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  b.Object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages) +
                  " /MediaBox [0 0 200 200] >>");
  for (int i = 0; i < pages; ++i) b.Object(3 + i, "<< /Type /Page /Parent 2 0 R >>");
  return b.Finish();
}

}  // namespace test_support
