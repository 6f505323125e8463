#include "base/page_block.h"

#include <sys/mman.h>

PageBlock::PageBlock(size_t size) {
  if (size == 0) return;
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (map == MAP_FAILED) return;
  m_data = static_cast<unsigned char*>(map);
  m_size = size;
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
