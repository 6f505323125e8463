// The cross-reference stream of an output: one row per object number, each
// row a type byte, a field of `width` bytes (offset, object stream number
// or next free number) and a two-byte field (generation or place in the
// object stream). Rows are compressed as they come, each as the difference
// to the row above (the PNG Up predictor), so that the growing offsets of
// neighbouring objects compress to almost nothing; only the compressed data
// is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/dyn_string.h"

class XrefStreamWriter {
 public:
  enum Type : uint8_t { kFree = 0, kInFile = 1, kInObjectStream = 2 };

  // width: bytes of the middle field, 1 to 8.
  explicit XrefStreamWriter(int width);
  ~XrefStreamWriter();
  XrefStreamWriter(const XrefStreamWriter&) = delete;
  XrefStreamWriter& operator=(const XrefStreamWriter&) = delete;

  // The bytes the middle field needs to hold value.
  static int WidthFor(uint64_t value);

  void Add(Type type, uint64_t middle, unsigned last);
  // The compressed rows; false when zlib failed.
  bool Finish(DynString& data);
  // /W and /DecodeParms, /Filter and /Type of the stream's dictionary.
  std::string DictEntries() const;
  int rows() const { return m_rows; }

 private:
  struct Zlib;
  bool Feed(const unsigned char* data, size_t length, bool finish);

  int m_width;
  int m_rows = 0;
  bool m_ok = true;
  std::string m_previous;
  std::string m_row;
  std::unique_ptr<Zlib> m_zlib;
  std::string m_out;
};
