/*
 * Packs each cross-reference row into fixed-width columns, high byte first, takes its difference
 * to the row before and deflates that at once. Add passes the row to Feed, which counts the
 * compressed pieces and hands them to the sink; Finish ends the zlib stream, so it comes last.
 * After a failure Feed does nothing more, and Finish is where the caller learns of it.
 */
#include "pdf/write/xref_stream_writer.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

struct XrefStreamWriter::Zlib {
  z_stream stream{};
  bool live = false;
};

XrefStreamWriter::XrefStreamWriter(int width, Sink sink)
    : m_width(std::clamp(width, 1, 8)), m_zlib(std::make_unique<Zlib>()), m_sink(std::move(sink)) {
  // With width 3 a row has 1 + 3 + 2 = 6 columns; m_row holds 7, the predictor byte first.
  const size_t columns = static_cast<size_t>(1 + m_width + 2);
  m_previous.assign(columns, '\0');
  m_row.assign(columns + 1, '\0');
  m_zlib->live = deflateInit(&m_zlib->stream, Z_DEFAULT_COMPRESSION) == Z_OK;
  m_ok = m_zlib->live;
}

XrefStreamWriter::~XrefStreamWriter() {
  if (m_zlib->live) deflateEnd(&m_zlib->stream);
}

int XrefStreamWriter::WidthFor(uint64_t value) {
  // 65535 gives 2 and 65536 gives 3; the bound is tested first because shifting by 64 bits is
  // undefined.
  int width = 1;
  while (width < 8 && (value >> (8 * width)) != 0) ++width;
  return width;
}

void XrefStreamWriter::Add(Type type, uint64_t middle, unsigned last) {
  const size_t columns = m_previous.size();
  unsigned char row[1 + 8 + 2];
  row[0] = type;
  for (int i = 0; i < m_width; ++i)
    row[1 + i] = static_cast<unsigned char>(middle >> (8 * (m_width - 1 - i)));
  row[1 + m_width] = static_cast<unsigned char>(last >> 8);
  row[2 + m_width] = static_cast<unsigned char>(last);
  // Predictor 2 (Up) on every row: each byte as its difference to the one
  // above it.
  m_row[0] = 2;
  for (size_t i = 0; i < columns; ++i) {
    // Wraps modulo 256: a 5 below a 250 is stored as 11.
    m_row[1 + i] = static_cast<char>(row[i] - static_cast<unsigned char>(m_previous[i]));
    m_previous[i] = static_cast<char>(row[i]);
  }
  Feed(reinterpret_cast<const unsigned char*>(m_row.data()), m_row.size(), false);
  ++m_rows;
}

bool XrefStreamWriter::Feed(const unsigned char* data, size_t length, bool finish) {
  if (!m_ok) return false;
  z_stream& zs = m_zlib->stream;
  zs.next_in = const_cast<unsigned char*>(data);
  zs.avail_in = static_cast<uInt>(length);
  unsigned char chunk[16384];
  for (;;) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    const int status = deflate(&zs, finish ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_ERROR) return m_ok = false;
    const size_t made = sizeof chunk - zs.avail_out;
    m_length += static_cast<int64_t>(made);
    if (made > 0 && m_sink && !m_sink(reinterpret_cast<const char*>(chunk), made))
      return m_ok = false;
    // A full chunk may leave output waiting inside zlib, so without finish the loop ends only when
    // the input is used up and room is left.
    if (finish ? status == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out != 0) break;
  }
  return true;
}

bool XrefStreamWriter::Finish() {
  return Feed(nullptr, 0, true);
}

std::string XrefStreamWriter::DictEntries() const {
  const std::string columns = std::to_string(m_previous.size());
  return "/Type/XRef/W[1 " + std::to_string(m_width) +
         " 2]/Filter/FlateDecode/DecodeParms<</Columns " + columns + "/Predictor 12>>";
}
