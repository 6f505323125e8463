// A block of anonymous memory that reads as zeros and whose pages the
// system makes only when they are first written. A table of fixed size
// that is filled sparsely (a hash table of which a short run uses a few
// slots) then holds the pages it touched, not its whole size, where a
// zero-filled vector makes every page resident at once.
#pragma once

#include <cstddef>
#include <utility>

class ZeroPages {
 public:
  ZeroPages() = default;
  // At least size bytes, rounded up to whole pages; empty when size is 0 or
  // the system has no memory for it.
  explicit ZeroPages(size_t size);
  ~ZeroPages();
  ZeroPages(ZeroPages&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
  ZeroPages& operator=(ZeroPages&& other) noexcept;
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;

  unsigned char* data() const { return m_data; }
  size_t size() const { return m_size; }
  explicit operator bool() const { return m_data != nullptr; }

 private:
  void Release();

  unsigned char* m_data = nullptr;
  size_t m_size = 0;
};
