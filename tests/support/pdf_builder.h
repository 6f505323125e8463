// Builds small PDF files as text with correct cross-reference offsets, so
// that tests can state exactly the structure they need and then damage it.
#pragma once

#include <cstdio>
#include <map>
#include <string>

class PdfBuilder {
 public:
  explicit PdfBuilder(std::string header = "%PDF-1.4\n") : m_text(std::move(header)) {}

  // Appends "n 0 obj <body> endobj" and records its offset.
  PdfBuilder& Object(int number, const std::string& body) {
    m_offsets[number] = static_cast<long>(m_text.size()) - m_base;
    m_text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    return *this;
  }
  PdfBuilder& Raw(const std::string& bytes) {
    m_text += bytes;
    return *this;
  }
  // Offsets are counted from the header, which junk may precede.
  PdfBuilder& HeaderAt(long base) {
    m_base = base;
    return *this;
  }
  long Offset(int number) const { return m_offsets.at(number); }

  // A classic table over objects 0..size-1 and its trailer; returns the
  // offset of "xref".
  long Xref(const std::string& trailerExtra, int size = -1) {
    long at = static_cast<long>(m_text.size()) - m_base;
    if (size < 0) size = m_offsets.empty() ? 1 : m_offsets.rbegin()->first + 1;
    m_text += "xref\n0 " + std::to_string(size) + "\n";
    for (int i = 0; i < size; ++i) {
      char line[32];
      auto it = m_offsets.find(i);
      if (it == m_offsets.end()) {
        std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, i == 0 ? 65535 : 0);
      } else {
        std::snprintf(line, sizeof line, "%010ld 00000 n\r\n", it->second);
      }
      m_text += line;
    }
    m_text += "trailer\n<< /Size " + std::to_string(size) + " " + trailerExtra + " >>\n";
    return at;
  }
  PdfBuilder& StartXref(long at) {
    m_text += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    return *this;
  }
  // A complete one-table file with the usual catalog and page tree.
  static std::string Simple(int pages);

  std::string& text() { return m_text; }

 private:
  std::string m_text;
  std::map<int, long> m_offsets;
  long m_base = 0;
};

inline std::string PdfBuilder::Simple(int pages) {
  PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  b.Object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages) +
                  " /MediaBox [0 0 200 200] >>");
  for (int i = 0; i < pages; ++i) b.Object(3 + i, "<< /Type /Page /Parent 2 0 R >>");
  long at = b.Xref("/Root 1 0 R");
  b.StartXref(at);
  return b.text();
}
