/*
 * Reads, writes and seeks share one position over a byte vector, while a separate logical size
 * also counts writes that were not kept. OpenWrite empties the content, whereas OpenRead only
 * rewinds, so a document written here can be read back. Reads are bounded by the stored bytes,
 * Seek from the end and Rewrite by the logical size.
 */
#include "base/memory_stream.h"

#include <cerrno>
#include <cstring>

MemoryStream::MemoryStream(const void* data, size_t length) {
  Assign(data, length);
}

void MemoryStream::Assign(const void* data, size_t length) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // Null data gives empty content whatever length says.
  m_bytes.assign(bytes, bytes + (bytes ? length : 0));
  m_size = static_cast<int64_t>(m_bytes.size());
  m_position = 0;
  m_endFlag = false;
}

int MemoryStream::OpenWrite(const char* path) {
  if (!path) return EINVAL;
  m_bytes.clear();
  m_size = 0;
  m_position = 0;
  m_endFlag = false;
  return 0;
}

int MemoryStream::OpenRead(const char* path) {
  if (!path) return EINVAL;
  m_position = 0;
  m_endFlag = false;
  return 0;
}

int MemoryStream::Close() {
  return 0;
}

int32_t MemoryStream::Read(void* buffer, int32_t n) {
  if (!buffer || n <= 0) return 0;
  int64_t available = static_cast<int64_t>(m_bytes.size()) - m_position;
  if (available <= 0) {
    // Only a read that finds nothing sets the flag: with 10 bytes and position 8, a read of 4
    // returns 2 and leaves it clear, and the next returns 0 and sets it.
    m_endFlag = true;
    return 0;
  }
  int32_t count = available < n ? static_cast<int32_t>(available) : n;
  std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(count));
  m_position += count;
  m_endFlag = false;
  return count;
}

bool MemoryStream::Rewrite(int64_t offset, const void* data, int32_t n) {
  if (!data || n < 0 || offset < 0 || offset + n > m_size) return false;
  // Unkept writes are counted only: there is nothing to write over.
  if (!m_keepWrites) return true;
  // The logical size can exceed the stored bytes when earlier writes were only counted.
  if (static_cast<size_t>(offset + n) > m_bytes.size()) return false;
  std::memcpy(m_bytes.data() + offset, data, static_cast<size_t>(n));
  return true;
}

int32_t MemoryStream::Write(const void* data, int32_t n) {
  if (!data || n < 0) return 0;
  if (m_keepWrites) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    size_t at = static_cast<size_t>(m_position);
    // A write after seeking past the end fills the gap with zeros.
    if (m_bytes.size() < at + static_cast<size_t>(n)) m_bytes.resize(at + static_cast<size_t>(n));
    std::memcpy(m_bytes.data() + at, bytes, static_cast<size_t>(n));
  }
  m_position += n;
  if (m_position > m_size) m_size = m_position;
  return n;
}

int MemoryStream::ReadByte() {
  unsigned char byte = 0;
  return Read(&byte, 1) == 1 ? byte : -1;
}

int64_t MemoryStream::Seek(int64_t offset, int origin) {
  int64_t target = origin == 2 ? m_size + offset : offset;
  if (target < 0) return -1;
  m_position = target;
  m_endFlag = false;
  return m_position;
}

void MemoryStream::OpenStdout() {
  OpenWrite("");
}
