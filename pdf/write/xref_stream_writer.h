// The cross-reference stream of an output: one row per object number, each
// row a type byte, a field of `width` bytes (offset, object stream number
// or next free number) and a two-byte field (generation or place in the
// object stream). Rows are compressed as they come, each as the difference
// to the row above (the PNG Up predictor), so that the growing offsets of
// neighbouring objects compress to almost nothing. Nothing is kept: the
// compressed data goes to a sink as it is made, or is only counted, so that
// a first pass can tell the length that the dictionary must name before a
// second pass writes the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class XrefStreamWriter {
 public:
  enum Type : uint8_t { kFree = 0, kInFile = 1, kInObjectStream = 2 };

  // Takes each piece of compressed data; false stops the writer.
  using Sink = std::function<bool(const char* data, size_t length)>;

  // width: bytes of the middle field, 1 to 8; without a sink the data is
  // only counted.
  explicit XrefStreamWriter(int width, Sink sink = nullptr);
  ~XrefStreamWriter();
  XrefStreamWriter(const XrefStreamWriter&) = delete;
  XrefStreamWriter& operator=(const XrefStreamWriter&) = delete;

  // The bytes the middle field needs to hold value.
  static int WidthFor(uint64_t value);

  void Add(Type type, uint64_t middle, unsigned last);
  // Ends the data; false when zlib or the sink failed.
  bool Finish();
  // Bytes of compressed data so far.
  int64_t length() const { return m_length; }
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
  Sink m_sink;
  int64_t m_length = 0;
};
