// Helpers that build small PDF files with cross-reference streams and object
// streams byte by byte, and a tracker of the largest single allocation.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/read/pdf_file.h"
#include "pdf/read/xref_stream.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"
#include "support/test_support.h"

// Largest block requested from operator new while a probe is active
// (alloc_probe.cpp replaces the global operators).
class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;
  size_t largest() const;
};

inline std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// One cross-reference row: the three fields big-endian in their widths.
inline std::string Row(const int (&widths)[3], uint64_t type, uint64_t second, uint64_t third) {
  std::string row;
  const uint64_t fields[3] = {type, second, third};
  for (int f = 0; f < 3; ++f)
    for (int i = widths[f] - 1; i >= 0; --i)
      row.push_back(static_cast<char>((fields[f] >> (8 * i)) & 0xff));
  return row;
}

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A cross-reference stream value built from dictionary text and raw data,
// as the parser would hand it over. filter names the filter the data was
// encoded with (null: none).
inline std::unique_ptr<PdfValue> StreamValue(const std::string& dictText, const std::string& data,
                                             const char* filter = nullptr) {
  MemorySource source(dictText.data(), static_cast<int64_t>(dictText.size()));
  PdfParser parser(&source, ' ', nullptr);
  std::unique_ptr<PdfValue> value = parser.ParseNext();
  value->ZRStreamValueAllocate(data.data(), static_cast<int>(data.size()), filter);
  return value;
}

inline std::unique_ptr<XrefStream> Table(const std::string& dictText, const std::string& data,
                                         const char* filter = nullptr) {
  return std::make_unique<XrefStream>(StreamValue(dictText, data, filter), nullptr);
}

// The text of a PDF file, object by object, remembering where each starts.
class PdfText {
 public:
  explicit PdfText(const char* version = "1.5") {
    text = std::string("%PDF-") + version + "\n%\xE2\xE3\xCF\xD3\n";
  }

  int64_t Object(int number, const std::string& body) {
    int64_t at = static_cast<int64_t>(text.size());
    offsets[number] = at;
    text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    return at;
  }
  // dictEntries go inside << >>; /Length is added.
  int64_t Stream(int number, const std::string& dictEntries, const std::string& data) {
    return Object(number, "<< " + dictEntries + " /Length " + std::to_string(data.size()) +
                              " >>\nstream\n" + data + "\nendstream");
  }
  void Finish(int64_t startxref) {
    text += "startxref\n" + std::to_string(startxref) + "\n%%EOF\n";
  }

  std::string text;
  std::map<int, int64_t> offsets;
};

// Rows of a cross-reference stream with widths [1 4 2].
class XrefRows {
 public:
  static constexpr int kWidths[3] = {1, 4, 2};
  void Free() { data += Row(kWidths, 0, 0, 0xffff); }
  void InFile(int64_t offset) { data += Row(kWidths, 1, static_cast<uint64_t>(offset), 0); }
  void InStream(int stream, int index) {
    data += Row(kWidths, 2, static_cast<uint64_t>(stream), static_cast<uint64_t>(index));
  }
  std::string data;
};

class TempDir : public test_support::ScratchDir {
 public:
  TempDir() : ScratchDir("xrefstm") {}
};
