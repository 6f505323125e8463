#include "pdf/filters/lzw_filter.h"

#include <cstdint>
#include <memory>

#include "pdf/filters/decoded_sink.h"

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kTableSize = 4096;
constexpr int kPieceSize = 500000;

class CodeReader {
 public:
  CodeReader(const unsigned char* data, int length) : m_data(data), m_length(length) {}
  // False at the end of the input, when fewer than width bits remain.
  bool Read(int width, int* code) {
    while (m_bits < width) {
      if (m_pos >= m_length) return false;
      m_hold = (m_hold << 8) | m_data[m_pos++];
      m_bits += 8;
    }
    m_bits -= width;
    *code = static_cast<int>((m_hold >> m_bits) & ((1u << width) - 1));
    return true;
  }

 private:
  const unsigned char* m_data;
  int m_length;
  int m_pos = 0;
  uint32_t m_hold = 0;
  int m_bits = 0;
};

// Entries are stored as (prefix code, last byte); strings are rebuilt
// backwards, so their length is kept to place them directly.
struct LzwTable {
  uint16_t prefix[kTableSize];
  uint16_t length[kTableSize];
  unsigned char last[kTableSize];
  unsigned char first[kTableSize];
};

class PieceWriter {
 public:
  explicit PieceWriter(DecodedSink& sink) : m_sink(sink) {}
  unsigned char* Reserve(int n) {
    if (m_used + n > kPieceSize && !Flush()) return nullptr;
    unsigned char* at = m_piece + m_used;
    m_used += n;
    return at;
  }
  bool Flush() {
    bool ok = m_sink.Append(m_piece, m_used);
    m_used = 0;
    return ok;
  }

 private:
  DecodedSink& m_sink;
  int m_used = 0;
  unsigned char m_piece[kPieceSize];
};

int WidthFor(int nextFree) {
  // Early change: the width grows one code before the table needs it.
  if (nextFree + 1 >= 2048) return 12;
  if (nextFree + 1 >= 1024) return 11;
  if (nextFree + 1 >= 512) return 10;
  return 9;
}

}  // namespace

DecodeStatus DecodeLZW(const unsigned char* data, int length, DynString& out, int maxOutput) {
  if (!data || length < 0) length = 0;
  DecodedSink sink(out, maxOutput);
  // Both are too large for the stack of a deeply nested caller.
  auto table = std::make_unique<LzwTable>();
  auto writer = std::make_unique<PieceWriter>(sink);
  for (int i = 0; i < 256; ++i) {
    table->prefix[i] = 0;
    table->length[i] = 1;
    table->last[i] = static_cast<unsigned char>(i);
    table->first[i] = static_cast<unsigned char>(i);
  }

  CodeReader reader(data, length);
  DecodeStatus status = DecodeStatus::kOk;
  int nextFree = kFirstFree;
  int previous = -1;
  int code = 0;
  while (reader.Read(WidthFor(nextFree), &code)) {
    if (code == kClearCode) {
      nextFree = kFirstFree;
      previous = -1;
      continue;
    }
    if (code == kEndCode) break;
    if (previous < 0) {
      if (code >= 256) {
        status = DecodeStatus::kCorrupt;
        break;
      }
      unsigned char* at = writer->Reserve(1);
      if (!at) return DecodeStatus::kTooLarge;
      *at = static_cast<unsigned char>(code);
      previous = code;
      continue;
    }
    if (code > nextFree || nextFree >= kTableSize) {
      status = DecodeStatus::kCorrupt;
      break;
    }
    // A code equal to the next free one is the previous string plus its own
    // first byte; the entry is completed before it is written out.
    unsigned char firstByte = table->first[code == nextFree ? previous : code];
    table->prefix[nextFree] = static_cast<uint16_t>(previous);
    table->length[nextFree] = static_cast<uint16_t>(table->length[previous] + 1);
    table->last[nextFree] = firstByte;
    table->first[nextFree] = table->first[previous];
    ++nextFree;

    int n = table->length[code];
    unsigned char* at = writer->Reserve(n);
    if (!at) return DecodeStatus::kTooLarge;
    for (int c = code, i = n - 1; i >= 0; --i) {
      at[i] = table->last[c];
      c = table->prefix[c];
    }
    previous = code;
  }
  if (!writer->Flush()) return DecodeStatus::kTooLarge;
  return status;
}
