// Helpers of the tests of cross-reference streams and object streams: rows
// and stream values made byte by byte, for files the PDF builder writes.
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
#include "support/alloc_probe.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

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

using test_support::BinaryHeader;
using test_support::PdfBuilder;

class TempDir : public test_support::ScratchDir {
 public:
  TempDir() : ScratchDir("xrefstm") {}
};
