#include "base/spill_file.h"

#include <algorithm>

#include "base/positioned_io.h"

void SpillFile::Append(const char* data, size_t n) {
  if (n == 0) return;
  m_buffer.append(data, n);
  m_size += static_cast<int64_t>(n);
  if (m_buffer.size() >= kBlock) Flush();
}

void SpillFile::Flush() {
  if (!m_tried) {
    m_tried = true;
    m_file.reset(std::tmpfile());
  }
  if (!m_file || m_failed || m_buffer.empty()) return;
  const size_t done = WriteAt(fileno(m_file.get()), m_buffer.data(), m_buffer.size(), m_written);
  // A temporary file that fails (a full disk) gives way to memory: what
  // reached it stays readable, the rest is kept here.
  if (done < m_buffer.size()) m_failed = true;
  m_written += static_cast<int64_t>(done);
  m_buffer.erase(0, done);
  // One large append must not leave its room behind for the file's life.
  if (m_buffer.capacity() > 4 * kBlock) m_buffer.shrink_to_fit();
}

const char* SpillFile::Read(int64_t offset, size_t n) {
  const int64_t end = offset + static_cast<int64_t>(n);
  if (offset < 0 || end > m_size) return nullptr;
  if (offset >= m_written) return m_buffer.data() + (offset - m_written);
  if (end > m_written) {
    // Straddles the file and the buffer: assembled in the read block.
    m_readStart = -1;
    m_readBlock.resize(n);
    const size_t inFile = static_cast<size_t>(m_written - offset);
    if (ReadAt(fileno(m_file.get()), m_readBlock.data(), inFile, offset) != inFile) return nullptr;
    std::copy(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(n - inFile),
              m_readBlock.begin() + static_cast<std::ptrdiff_t>(inFile));
    return m_readBlock.data();
  }
  const int64_t blockEnd = m_readStart + static_cast<int64_t>(m_readBlock.size());
  if (m_readStart < 0 || offset < m_readStart || end > blockEnd) {
    // Reading on from the last block widens the window up to a whole block;
    // any other miss reads a small one. Readers that come back in an order
    // of their own (the form's entries at close) would otherwise copy a
    // whole block for every entry.
    const bool onwards = m_readStart >= 0 && offset >= m_readStart && offset <= blockEnd;
    m_window = onwards ? std::min(m_window * 2, kBlock) : kSmallBlock;
    m_readStart = offset;
    const int64_t size =
        std::min(std::max(static_cast<int64_t>(m_window), end - offset), m_written - offset);
    m_readBlock.resize(static_cast<size_t>(size));
    const size_t done =
        ReadAt(fileno(m_file.get()), m_readBlock.data(), m_readBlock.size(), offset);
    if (done < static_cast<size_t>(end - offset)) {
      m_readStart = -1;
      return nullptr;
    }
  }
  return m_readBlock.data() + (offset - m_readStart);
}

void SpillFile::DropReadBlock() {
  m_readStart = -1;
  std::string().swap(m_readBlock);
}

void SpillFile::Truncate(int64_t size) {
  if (size < 0 || size >= m_size) return;
  m_readStart = -1;
  if (size >= m_written) {
    m_buffer.resize(static_cast<size_t>(size - m_written));
  } else {
    // Later appends overwrite the file from here.
    m_buffer.clear();
    m_written = size;
  }
  m_size = size;
}
