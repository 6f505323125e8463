// ByteStream over bytes in memory: reading a document that is already in
// memory, and writing a document whose bytes are only counted or kept in
// memory. The path given to OpenRead and OpenWrite is only a label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_stream.h"

class MemoryStream : public ByteStream {
 public:
  // An empty stream: reads deliver nothing until Assign.
  MemoryStream() = default;
  // Reads deliver a copy of the given bytes.
  MemoryStream(const void* data, size_t length);

  // Replaces the content with a copy of the given bytes, position 0.
  void Assign(const void* data, size_t length);
  // When false (the default is true), writes are counted but not kept, so
  // that a large output costs no memory.
  void KeepWrites(bool keep) { m_keepWrites = keep; }

  int OpenWrite(const char* path) override;
  int OpenRead(const char* path) override;
  int Close() override;
  int32_t Read(void* buffer, int32_t n) override;
  int32_t Write(const void* data, int32_t n) override;
  bool AtEnd() override { return m_endFlag; }
  int64_t Tell() override { return m_position; }
  int ReadByte() override;
  int64_t Seek(int64_t offset, int origin) override;
  void OpenStdout() override;
  bool CanRewrite() const override { return true; }
  bool Rewrite(int64_t offset, const void* data, int32_t n) override;

  const std::vector<unsigned char>& bytes() const { return m_bytes; }
  // Length of the content, counting unkept writes.
  int64_t size() const { return m_size; }

 private:
  std::vector<unsigned char> m_bytes;
  int64_t m_size = 0;
  int64_t m_position = 0;
  bool m_keepWrites = true;
  bool m_endFlag = false;
};
