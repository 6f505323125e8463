/*
 * Stores the offset as five bytes, lowest first, creating the chunk when it is first needed:
 * number 16385 is entry 1 of chunk 1, byte 5.
 */
#include "pdf/write/offset_table.h"

void OffsetTable::Set(size_t number, int64_t offset) {
  const size_t chunk = number / kChunk;
  if (chunk >= m_chunks.size()) m_chunks.resize(chunk + 1);
  if (!m_chunks[chunk]) {
    m_chunks[chunk] = PageBlock(kChunkBytes, PageBlock::Pages::OnFirstWrite);  // zeros
    if (!m_chunks[chunk]) {
      m_failed = true;
      return;
    }
  }
  unsigned char* e = m_chunks[chunk].data() + (number % kChunk) * 5;
  for (int i = 0; i < 5; ++i) e[i] = static_cast<unsigned char>(offset >> (8 * i));
}
