// Where each output object begins, by output number: one entry per object
// of the whole output, so kept in five bytes (offsets below 1 TB, beyond
// any the cross-reference table's ten digits can show) in chunks that are
// made as numbers reach them, without the copies and the spare half of a
// growing array. A chunk's pages come with their first writes: a short
// output, whose numbers fill a few hundred entries, touches one page of
// the chunk instead of clearing all twenty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/page_block.h"

class OffsetTable {
 public:
  static constexpr size_t kChunk = 16384;
  static constexpr int64_t kLimit = int64_t{1} << 40;

  // 0 for a number never set.
  int64_t Get(size_t number) const {
    const size_t chunk = number / kChunk;
    if (chunk >= m_chunks.size() || !m_chunks[chunk]) return 0;
    const unsigned char* e = m_chunks[chunk].data() + (number % kChunk) * 5;
    return static_cast<int64_t>(e[0]) | static_cast<int64_t>(e[1]) << 8 |
           static_cast<int64_t>(e[2]) << 16 | static_cast<int64_t>(e[3]) << 24 |
           static_cast<int64_t>(e[4]) << 32;
  }
  // offset must lie in [0, kLimit). Without memory for the chunk of number
  // nothing is set, and the table has failed.
  void Set(size_t number, int64_t offset);
  bool failed() const { return m_failed; }
  void Clear() { std::vector<PageBlock>().swap(m_chunks); }

 private:
  static constexpr size_t kChunkBytes = kChunk * 5;
  std::vector<PageBlock> m_chunks;
  bool m_failed = false;
};
