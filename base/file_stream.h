// ByteStream over POSIX files. Writes are gathered in a block of 2 MB so
// that the serializer's many small tokens become few system writes, and so
// that the page cache takes the output in large folios: on Linux one write
// of 1 MB costs a fraction of what 256 writes of 4 KB cost. The first block
// may be the part of a piece that the first input's buffer left (see
// SpareBuffer); it gives way to a whole block once it was written out and
// more follows, so that only an output that fits it is written from it. A file opened
// for reading is mapped into memory when the system allows it, so that the
// jumps of a document between its objects cost no system call and the lexer
// can read straight from the mapping (View); files that cannot be mapped
// (empty, special) are read with plain system reads.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "base/byte_stream.h"
#include "base/page_block.h"

// Told before the block of a FileStream goes to the file, while another
// thread may still be filling a part of it taken with TakeFromBlock.
class FlushBarrier {
 public:
  virtual ~FlushBarrier() = default;
  // Returns once every part taken so far is filled.
  virtual void BeforeFlush() = 0;
};

class FileStream : public ByteStream {
 public:
  static constexpr uint32_t kBufferSize = PageBlock::kPiece;

  FileStream() = default;
  // The owning document closes the stream first; this only gives the
  // handle back to the system if that did not happen, and drops pending
  // bytes (an unfinished file stays as far as it was written).
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  int OpenWrite(const char* path) override;
  int OpenRead(const char* path) override;
  int Close() override;
  int32_t Read(void* buffer, int32_t n) override;
  int32_t Write(const void* data, int32_t n) override;
  bool AtEnd() override { return m_endFlag; }
  int64_t Tell() override;
  int ReadByte() override;
  int64_t Seek(int64_t offset, int origin) override;
  void OpenStdout() override;
  const unsigned char* View(int64_t* available) override;
  // Only a mapping's pages go; those of an input read whole stay.
  void LetGo(const unsigned char* from, size_t n) override;
  // A read of a mapped part that the file no longer has, or a size or
  // modification time other than at the open. An input read whole at the
  // open is a copy taken at once, and is never reported.
  bool InputChanged() override;
  bool CanRewrite() const override { return m_handle >= 0 && m_seekable; }
  bool Rewrite(int64_t offset, const void* data, int32_t n) override;

  // The usual small write, inline: the bytes join the block when they fit
  // (what Write does then); false, with nothing written, when they do not.
  bool AppendToBlock(const void* data, uint32_t n) {
    if (m_pending + n > m_capacity) return false;
    std::memcpy(m_block.chars() + m_pending, data, n);
    m_pending += n;
    return true;
  }

  // n bytes of the block for the caller to fill at once, or null (nothing
  // taken) when they do not fit.
  char* TakeFromBlock(uint32_t n) {
    if (m_pending + n > m_capacity) return nullptr;
    char* room = m_block.chars() + m_pending;
    m_pending += n;
    return room;
  }

  // Sends the block to the file, so that the next TakeFromBlock starts an
  // empty one; 0 or the error code.
  int FlushBlock() {
    const int error = FlushPending();
    if (error == 0) GrowBlock();
    return error;
  }
  uint32_t blockCapacity() const { return m_capacity; }

  // Flushes the block and leaves n bytes of the file to be written later
  // with WriteAt: the offset where they begin, or -1 (errno set) when the
  // file cannot be written or moved in.
  int64_t SkipAhead(uint32_t n);
  // Writes n bytes at offset, past or into what was skipped, without
  // moving the position; safe from another thread while this one writes
  // on. 0 or the error code.
  int WriteAt(int64_t offset, const char* data, uint32_t n) const;

  // Whether SkipAhead can work: the output is a plain file, not a pipe or
  // a device.
  bool CanSkipAhead() const { return m_seekable; }

  // Whether ReadBack can work: a plain file the stream may read, written in
  // order (nothing skipped ahead).
  bool CanReadBack() const { return m_seekable && m_readable && !m_skipped; }
  // Copies n bytes that were written at offset into dest, from the block or
  // from the file; false when they cannot be had.
  bool ReadBack(int64_t offset, char* dest, uint32_t n);
  // The n bytes written at offset where they lie in the block, when they
  // all still do (nothing skipped ahead); null otherwise. Valid until the
  // next write.
  const char* InBlock(int64_t offset, uint32_t n) const {
    if (!CanReadBack() || offset < m_fileEnd || offset - m_fileEnd > m_pending ||
        n > m_pending - static_cast<uint32_t>(offset - m_fileEnd))
      return nullptr;
    return m_block.chars() + (offset - m_fileEnd);
  }

  // Null (the default): nobody fills the block but the writer.
  void SetFlushBarrier(FlushBarrier* barrier) { m_barrier = barrier; }

  uint32_t pending() const { return m_pending; }
  bool IsOpen() const { return m_handle >= 0; }
  bool IsMapped() const { return m_map != nullptr; }

 private:
  // Writes all of data (retrying partial writes); 0 or the error code.
  static int WriteAll(int handle, const char* data, uint32_t n, uint32_t* written);
  // last: the flush of the close, after which nothing is written.
  int FlushPending(bool last = false);
  void MakeBlock();
  // A whole block in place of a smaller first one, once it is empty; the
  // first stays when there is no memory for it. Called where more bytes
  // follow a flush.
  void GrowBlock();
  void ReserveAhead(uint32_t n);
  void ReleaseHandle();
  void Unmap();
  bool ReadWhole(size_t size);
  void Watch(const struct stat& st);

  FlushBarrier* m_barrier = nullptr;
  int m_handle = -1;
  bool m_ownsHandle = false;
  // The block, made at the first write: a stream that only reads (every
  // input) never needs one.
  PageBlock m_block;
  uint32_t m_capacity = 0;
  uint32_t m_pending = 0;
  bool m_endFlag = false;
  // The read-only mapping of a file opened for reading, and the read
  // position in it.
  const unsigned char* m_map = nullptr;
  int64_t m_mapSize = 0;
  int64_t m_readPos = 0;
  // Space reserved ahead of the writes of a regular file (see ReserveAhead):
  // whether to go on, whether any was, the bytes written and the reserved
  // end.
  bool m_reserving = false;
  bool m_seekable = false;
  bool m_readable = false;  // opened for reading too
  bool m_skipped = false;   // SkipAhead or Seek was used
  int64_t m_fileEnd = 0;    // bytes written to the file, in order
  bool m_reserved = false;
  int64_t m_writtenEnd = 0;
  int64_t m_reservedEnd = 0;
  // A small file read whole stands in for the mapping.
  PageBlock m_owned;
  // Seeks since the pages of a large mapping were last let go.
  int m_seeksSinceTrim = 0;
  // The guard of the mapping (-1: none), and the file as it was opened.
  int m_guardSlot = -1;
  bool m_watching = false;
  int64_t m_openSize = 0;
  struct timespec m_openModified {};
};
