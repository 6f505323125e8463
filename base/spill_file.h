// Bytes set aside in an unnamed temporary file instead of memory: written
// in large blocks as they are appended, read back in large blocks. Without
// a temporary file (or once writing to it failed) the bytes stay in memory,
// so nothing appended is ever lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class SpillFile {
 public:
  static constexpr size_t kBlock = 64 * 1024;
  static constexpr size_t kSmallBlock = 4 * 1024;

  SpillFile() = default;
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Bytes appended so far (and not truncated away).
  int64_t size() const { return m_size; }
  void Append(const char* data, size_t n);
  // The n bytes at offset, valid until the next call; null when they cannot
  // be had.
  const char* Read(int64_t offset, size_t n);
  // Lets go of the memory of the last read (a large one may have needed a
  // large block); the bytes stay in the file.
  void DropReadBlock();
  // Forgets the bytes from size on.
  void Truncate(int64_t size);

 private:
  void Flush();

  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::unique_ptr<std::FILE, CloseFile> m_file;
  bool m_tried = false;
  bool m_failed = false;
  int64_t m_size = 0;
  // Bytes before m_written are in the file, the rest in m_buffer.
  int64_t m_written = 0;
  std::string m_buffer;
  std::string m_readBlock;
  int64_t m_readStart = -1;
  size_t m_window = kSmallBlock;
};
