/*
 * Maps private anonymous memory, owned by one object at a time: moving empties the source, so each
 * mapping is removed once. A failed or refused mapping leaves the block empty.
 */
#include "base/zero_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

ZeroPages::ZeroPages(size_t size) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const size_t pageSize = page > 0 ? static_cast<size_t>(page) : 4096;
  // Keeps the rounding below from overflowing; with 4096-byte pages, 5000 becomes 8192.
  if (size == 0 || size > SIZE_MAX - pageSize) return;
  const size_t want = (size + pageSize - 1) / pageSize * pageSize;
  void* map = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return;
  m_data = static_cast<unsigned char*>(map);
  m_size = want;
}

ZeroPages::~ZeroPages() {
  Release();
}

ZeroPages& ZeroPages::operator=(ZeroPages&& other) noexcept {
  if (this != &other) {
    Release();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

void ZeroPages::Release() {
  if (m_data) ::munmap(m_data, m_size);
  m_data = nullptr;
  m_size = 0;
}
