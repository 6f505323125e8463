// A block of anonymous memory whose pages are all made at once. A buffer of
// a megabyte that is filled page by page takes 256 page faults, which cost
// more than one system call that populates the pages together; made of
// whole, aligned 2 MB pieces that the system is asked to back with huge
// pages, it takes one page per piece. A block of less than a piece is made
// of small pages, populated the same way. The write block of the output and
// the read buffer of small inputs are such blocks, and may be the two parts
// of one piece.
//
// A block whose pages come with their first writes instead reads as zeros
// and holds only the pages written: a table of fixed size that a short run
// fills sparsely (the identical-object table) holds what it touched, where
// a zero-filled vector makes every page resident at once.
#pragma once

#include <cstddef>
#include <utility>

class PageBlock {
 public:
  static constexpr size_t kPiece = size_t{2} << 20;
  static constexpr size_t kSmallPage = 4096;
  enum class Pages { Populated, OnFirstWrite };

  PageBlock() = default;
  // At least size bytes, rounded up to whole pieces (below a piece, to whole
  // small pages); empty when size is 0 or the system has no memory for it.
  // Pages made OnFirstWrite are small pages, all of them.
  explicit PageBlock(size_t size, Pages pages = Pages::Populated);
  ~PageBlock();
  PageBlock(PageBlock&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
  PageBlock& operator=(PageBlock&& other) noexcept;
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;

  // Cuts the block at `at` (rounded up to a small page): this keeps what
  // lies before, the block returned holds the rest, its pages as they were
  // (a huge page split in two stays resident). Empty, with this block as it
  // was, when `at` is 0 or nothing is left after it.
  PageBlock SplitOff(size_t at);

  unsigned char* data() const { return m_data; }
  char* chars() const { return reinterpret_cast<char*>(m_data); }
  size_t size() const { return m_size; }
  explicit operator bool() const { return m_data != nullptr; }

 private:
  void Release();

  unsigned char* m_data = nullptr;
  size_t m_size = 0;
};
