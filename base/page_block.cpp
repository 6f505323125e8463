#include "base/page_block.h"

#include <sys/mman.h>

#include <cstdint>

PageBlock::PageBlock(size_t size, Pages pages) {
  if (size == 0 || size > SIZE_MAX - 2 * kPiece) return;
  if (size < kPiece || pages == Pages::OnFirstWrite) {
    // Less than a piece: whole small pages, as many as asked for. A huge
    // page would make all of a piece resident for a few kilobytes.
    const size_t want = (size + kSmallPage - 1) / kSmallPage * kSmallPage;
    void* map = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    m_data = static_cast<unsigned char*>(map);
    m_size = want;
#ifdef MADV_POPULATE_WRITE
    if (pages == Pages::Populated) (void)::madvise(m_data, m_size, MADV_POPULATE_WRITE);
#endif
    return;
  }
  const size_t want = (size + kPiece - 1) / kPiece * kPiece;
  // One piece more than needed, so that an aligned run of pieces lies in it;
  // the rest goes back at once.
  void* map =
      ::mmap(nullptr, want + kPiece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(map);
  const uintptr_t aligned = (start + kPiece - 1) / kPiece * kPiece;
  const uintptr_t end = start + want + kPiece;
  if (aligned > start) ::munmap(map, aligned - start);
  if (end > aligned + want) ::munmap(reinterpret_cast<void*>(aligned + want), end - aligned - want);
  m_data = reinterpret_cast<unsigned char*>(aligned);
  m_size = want;
  // Both are requests: without huge pages the block has small ones, and
  // without populating they come with the first writes.
#ifdef MADV_HUGEPAGE
  (void)::madvise(m_data, m_size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  (void)::madvise(m_data, m_size, MADV_POPULATE_WRITE);
#endif
}

PageBlock PageBlock::SplitOff(size_t at) {
  const size_t cut = (at + kSmallPage - 1) / kSmallPage * kSmallPage;
  PageBlock rest;
  if (!m_data || at == 0 || cut >= m_size) return rest;
  rest.m_data = m_data + cut;
  rest.m_size = m_size - cut;
  m_size = cut;
  return rest;
}

PageBlock::~PageBlock() {
  Release();
}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
  if (this != &other) {
    Release();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

void PageBlock::Release() {
  if (m_data) ::munmap(m_data, m_size);
  m_data = nullptr;
  m_size = 0;
}
