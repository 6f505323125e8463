#include "base/file_stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/mapping_guard.h"
#include "base/positioned_io.h"

FileStream::~FileStream() {
  ReleaseHandle();
}

namespace {

// The file's bytes start half a page into the buffer. The kernel copies a
// read with "rep movsb", which slows to a third when the destination lies a
// few bytes past the source in the low 12 address bits (as it did in a heap
// block 16 bytes into its page); half a page is far from that either way.
constexpr size_t kWholeReadOffset = 2048;
// What fits one piece of a PageBlock behind that offset.
constexpr int64_t kWholeReadSize = static_cast<int64_t>(PageBlock::kPiece - kWholeReadOffset);

// Buffers for whole-file reads grow in steps of this much, so that a run
// of inputs of slowly rising sizes makes few of them.
constexpr size_t kWholeReadStep = size_t{64} << 10;

// The buffer of a whole-file read outlives its file: the next small input
// reads into the same pages instead of faulting in fresh ones (which cost
// as much as the read itself). A buffer is as large as the largest file
// read whole so far (a small input does not hold a piece of 2 MB), so
// that one serves them all once it has grown. While it waits its bytes
// belong to no file: under the address sanitizer a read of them (stream
// data used after its input closed) is reported.
//
// The first buffer, made before any write block, is cut from a piece of
// 2 MB when it leaves room enough: the rest becomes the first write block.
// One huge page populated costs a third of the small pages of a buffer of
// 1 MB, and a one-paper run holds 2 MB instead of 3 MB.
class SpareBuffer {
 public:
  ~SpareBuffer() { Unpoison(); }

  void Park(PageBlock buffer) {
    Unpoison();
    m_buffer = std::move(buffer);
#if defined(__SANITIZE_ADDRESS__)
    if (m_buffer) {
      ASAN_POISON_MEMORY_REGION(m_buffer.data() + kWholeReadOffset,
                                m_buffer.size() - kWholeReadOffset);
    }
#endif
  }

  // A buffer with room for size bytes behind the offset.
  // An input too large to be read whole is mapped instead: the buffer
  // would only add its pages to the mapping's while that input is read.
  // The next one is made as large at once, rather than grown again.
  void Drop() {
    Unpoison();
    m_buffer = PageBlock();
  }

  PageBlock Take(size_t size) {
    const size_t need = size + kWholeReadOffset;
    if (!m_buffer || m_buffer.size() < need) {
      // The old one goes first, so that the two are never held at once.
      Unpoison();
      m_buffer = PageBlock();
      m_largest =
          std::max(m_largest, (need + kWholeReadStep - 1) / kWholeReadStep * kWholeReadStep);
      if (!m_blockMade && !m_tail && m_largest + kMinSharedBlock <= PageBlock::kPiece) {
        PageBlock piece(PageBlock::kPiece);
        if (piece) {
          m_tail = piece.SplitOff(m_largest);
          return piece;
        }
      }
      return PageBlock(m_largest);
    }
    Unpoison();
    return std::move(m_buffer);
  }

  // The rest of the piece the first buffer was cut from, or an empty block;
  // from now on no buffer leaves a rest, which nothing would take.
  PageBlock TakeWriteBlock() {
    m_blockMade = true;
    return std::move(m_tail);
  }

 private:
  // Less than this left of the piece is not a write block worth having.
  static constexpr size_t kMinSharedBlock = size_t{512} << 10;

  void Unpoison() {
#if defined(__SANITIZE_ADDRESS__)
    if (m_buffer) {
      ASAN_UNPOISON_MEMORY_REGION(m_buffer.data() + kWholeReadOffset,
                                  m_buffer.size() - kWholeReadOffset);
    }
#endif
  }

  PageBlock m_buffer;
  size_t m_largest = 0;
  PageBlock m_tail;
  bool m_blockMade = false;
};

thread_local SpareBuffer g_spareWholeRead;

}  // namespace

void FileStream::Unmap() {
  if (m_owned) {
    g_spareWholeRead.Park(std::move(m_owned));
  } else if (m_map) {
    mapping_guard::Release(m_guardSlot);
    ::munmap(const_cast<unsigned char*>(m_map), static_cast<size_t>(m_mapSize));
  }
  m_guardSlot = -1;
  m_watching = false;
  m_map = nullptr;
  m_mapSize = 0;
  m_readPos = 0;
  m_seeksSinceTrim = 0;
}

void FileStream::ReleaseHandle() {
  Unmap();
  if (m_handle >= 0 && m_ownsHandle) ::close(m_handle);
  m_handle = -1;
  m_ownsHandle = false;
  m_reserving = m_reserved = false;
  m_seekable = false;
  m_writtenEnd = m_reservedEnd = 0;
}

int FileStream::WriteAll(int handle, const char* data, uint32_t n, uint32_t* written) {
  uint32_t done = 0;
  int error = 0;
  while (done < n) {
    ssize_t r = ::write(handle, data + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (r == 0) {
      // A regular file that accepts nothing is full; say so rather than spin.
      error = ENOSPC;
      break;
    }
    done += static_cast<uint32_t>(r);
  }
  if (written) *written = done;
  if (error) errno = error;
  return error;
}

namespace {

// Blocks reserved ahead of the writes: ext4 then writes a page into space it
// already has instead of reserving it page by page (a fifth less time for
// writing an output of 100 MB).
constexpr int64_t kMinReservation = 4 << 20;
constexpr int64_t kMaxReservation = 64 << 20;

}  // namespace

void FileStream::ReserveAhead(uint32_t n) {
  if (!m_reserving) return;
  int64_t end = m_writtenEnd + n;
  m_writtenEnd = end;
  if (end <= m_reservedEnd) return;
  int64_t chunk = std::clamp(m_reservedEnd, kMinReservation, kMaxReservation);
  int64_t upTo = std::max(end, m_reservedEnd + chunk);
  // Without room or support the file is simply written without it.
  if (::fallocate(m_handle, FALLOC_FL_KEEP_SIZE, m_reservedEnd, upTo - m_reservedEnd) != 0) {
    m_reserving = false;
    return;
  }
  m_reservedEnd = upTo;
  m_reserved = true;
}

int FileStream::FlushPending(bool last) {
  if (m_pending == 0) return 0;
  if (m_barrier) m_barrier->BeforeFlush();
  // An output written whole at its close gains nothing from a reservation:
  // giving back what it did not fill took longer than writing the file.
  if (!last || m_reserved) ReserveAhead(m_pending);
  uint32_t written = 0;
  int error = WriteAll(m_handle, m_block.chars(), m_pending, &written);
  if (error) {
    // Keep what did not reach the file at the front of the block, so that a
    // later flush does not write bytes twice.
    std::memmove(m_block.chars(), m_block.chars() + written, m_pending - written);
    m_pending -= written;
    m_fileEnd += written;
    return error;
  }
  m_pending = 0;
  m_fileEnd += written;
  return 0;
}

int64_t FileStream::SkipAhead(uint32_t n) {
  if (m_handle < 0 || m_map) {
    errno = EBADF;
    return -1;
  }
  if (const int error = FlushPending(); error != 0) {
    errno = error;
    return -1;
  }
  const off_t at = ::lseek(m_handle, 0, SEEK_CUR);
  if (at < 0) return -1;
  m_skipped = true;
  ReserveAhead(n);
  if (::lseek(m_handle, static_cast<off_t>(n), SEEK_CUR) < 0) return -1;
  return static_cast<int64_t>(at);
}

int FileStream::WriteAt(int64_t offset, const char* data, uint32_t n) const {
  uint32_t done = 0;
  while (done < n) {
    const ssize_t r = ::pwrite(m_handle, data + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return ENOSPC;
    done += static_cast<uint32_t>(r);
  }
  return 0;
}

int FileStream::OpenWrite(const char* path) {
  ReleaseHandle();
  m_pending = 0;
  // Truncating only a file that has bytes: on some file systems (ext4) any
  // truncation, even of an empty file, makes the final close push the whole
  // file to the disk and wait, which for a fresh temporary output cost more
  // than writing it.
  // Readable too where the file allows it, so that what was written can be
  // compared with what is about to be (ReadBack).
  m_handle = path ? ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666) : -1;
  m_readable = m_handle >= 0;
  if (path && m_handle < 0 && errno == EACCES) {
    m_handle = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    m_readable = false;
  }
  m_skipped = false;
  m_fileEnd = 0;
  int error = m_handle < 0 ? (path ? errno : EINVAL) : 0;
  struct stat st;
  const bool regular = m_handle >= 0 && ::fstat(m_handle, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && st.st_size != 0 && ::ftruncate(m_handle, 0) != 0) {
    error = errno;
    ::close(m_handle);
    m_handle = -1;
  }
  m_ownsHandle = m_handle >= 0;
  m_endFlag = m_handle < 0;
  m_reserving = regular && m_handle >= 0;
  m_seekable = m_reserving;
  return error;
}

bool FileStream::Rewrite(int64_t offset, const void* data, int32_t n) {
  if (!CanRewrite() || m_map || !data || n < 0 || offset < 0) return false;
  if (FlushPending() != 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t done = ::pwrite(m_handle, bytes, static_cast<size_t>(n), static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    offset += done;
    n -= static_cast<int32_t>(done);
  }
  return true;
}

bool FileStream::ReadBack(int64_t offset, char* dest, uint32_t n) {
  if (!CanReadBack() || m_map || offset < 0 || (n > 0 && !dest)) return false;
  // The block holds what follows the bytes written to the file.
  const int64_t blockStart = m_fileEnd;
  if (offset + n > blockStart + m_pending) return false;
  while (n > 0 && offset < blockStart) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(n, blockStart - offset));
    const ssize_t done = ::pread(m_handle, dest, want, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    dest += done;
    offset += done;
    n -= static_cast<uint32_t>(done);
  }
  if (n > 0) std::memcpy(dest, m_block.chars() + (offset - blockStart), n);
  return true;
}

namespace {

// Setting up and tearing down a mapping costs more than copying a small
// file: inputs up to kWholeReadSize are read into memory at once and served
// from there like a mapping; larger ones up to this size are mapped with
// their pages populated.
constexpr int64_t kPopulatedMapSize = 8 << 20;

}  // namespace

bool FileStream::ReadWhole(size_t size) {
  if (size > static_cast<size_t>(kWholeReadSize)) return false;
  m_owned = g_spareWholeRead.Take(size);
  if (!m_owned) return false;
  unsigned char* bytes = m_owned.data() + kWholeReadOffset;
  if (ReadAt(m_handle, bytes, size, 0) != size) {
    // Shorter than it said (changed meanwhile): the mapping, or plain reads,
    // take it from here.
    g_spareWholeRead.Park(std::move(m_owned));
    return false;
  }
  m_map = bytes;
  m_mapSize = static_cast<int64_t>(size);
  m_readPos = 0;
  return true;
}

int FileStream::OpenRead(const char* path) {
  ReleaseHandle();
  m_pending = 0;
  m_endFlag = false;
  m_handle = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (m_handle < 0) return path ? errno : EINVAL;
  m_ownsHandle = true;
  struct stat st;
  if (::fstat(m_handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) <= SIZE_MAX) {
    if (st.st_size <= kWholeReadSize && ReadWhole(static_cast<size_t>(st.st_size))) return 0;
    g_spareWholeRead.Drop();
    // A small input is read nearly whole: its pages are mapped in one go
    // instead of a fault every few pages. Large ones fault in what is read.
    int flags = MAP_PRIVATE | (st.st_size <= kPopulatedMapSize ? MAP_POPULATE : 0);
    void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, flags, m_handle, 0);
    if (map != MAP_FAILED) {
      m_map = static_cast<const unsigned char*>(map);
      m_mapSize = static_cast<int64_t>(st.st_size);
      m_readPos = 0;
      m_guardSlot = mapping_guard::Guard(map, static_cast<size_t>(st.st_size));
      Watch(st);
      return 0;
    }
  }
  if (::fstat(m_handle, &st) == 0) Watch(st);
  // Documents jump between the cross-reference table and the objects.
  (void)::posix_fadvise(m_handle, 0, 0, POSIX_FADV_RANDOM);
  return 0;
}

int FileStream::Close() {
  if (m_handle < 0) {
    m_pending = 0;
    return 0;
  }
  int writeError = FlushPending(true);
  Unmap();
  if (m_reserved) {
    // What was reserved beyond the end goes back.
    struct stat st;
    if (::fstat(m_handle, &st) == 0) (void)::ftruncate(m_handle, st.st_size);
  }
  m_reserving = m_reserved = false;
  m_seekable = false;
  m_writtenEnd = m_reservedEnd = 0;
  int closeError = 0;
  if (m_ownsHandle && ::close(m_handle) != 0) closeError = errno;
  m_handle = -1;
  m_ownsHandle = false;
  m_pending = 0;
  return writeError ? writeError : closeError;
}

int32_t FileStream::Read(void* buffer, int32_t n) {
  if (!buffer || n <= 0) return 0;
  if (m_map) {
    int64_t rest = mapping_guard::Faulted(m_guardSlot) ? 0 : m_mapSize - m_readPos;
    if (rest <= 0) {
      m_endFlag = true;
      return 0;
    }
    int32_t count = rest < n ? static_cast<int32_t>(rest) : n;
    std::memcpy(buffer, m_map + m_readPos, static_cast<size_t>(count));
    m_readPos += count;
    m_endFlag = false;
    return count;
  }
  ssize_t r;
  do {
    r = ::read(m_handle, buffer, static_cast<size_t>(n));
  } while (r < 0 && errno == EINTR);
  if (r <= 0) {
    m_endFlag = true;
    return 0;
  }
  m_endFlag = false;
  return static_cast<int32_t>(r);
}

void FileStream::MakeBlock() {
  // Without memory for the block every write goes to the file at once.
  m_block = g_spareWholeRead.TakeWriteBlock();
  if (!m_block) m_block = PageBlock(kBufferSize);
  m_capacity = static_cast<uint32_t>(std::min<size_t>(m_block.size(), kBufferSize));
}

void FileStream::GrowBlock() {
  // Only with the block empty, every part taken from it filled; never at
  // the last flush, which would make it for nothing.
  // A first block of nearly the whole size stays.
  if (!m_block || m_pending != 0 || m_capacity >= kBufferSize / 4 * 3) return;
  // The old one goes first, so that the two are never held at once; without
  // memory for the new one the writes go to the file at once.
  m_block = PageBlock();
  m_block = PageBlock(kBufferSize);
  m_capacity = m_block ? kBufferSize : 0;
}

int32_t FileStream::Write(const void* data, int32_t n) {
  if (!data || n < 0) return 0;
  if (!m_block) MakeBlock();
  const char* bytes = static_cast<const char*>(data);
  uint32_t count = static_cast<uint32_t>(n);
  if (static_cast<uint64_t>(m_pending) + count <= m_capacity) {
    std::memcpy(m_block.chars() + m_pending, bytes, count);
    m_pending += count;
    return n;
  }
  if (FlushPending() != 0) return 0;
  GrowBlock();
  if (count >= m_capacity) {
    uint32_t written = 0;
    ReserveAhead(count);
    WriteAll(m_handle, bytes, count, &written);
    m_fileEnd += written;
    return static_cast<int32_t>(written);
  }
  std::memcpy(m_block.chars(), bytes, count);
  m_pending = count;
  return n;
}

int64_t FileStream::Tell() {
  if (m_map) return m_readPos;
  off_t position = ::lseek(m_handle, 0, SEEK_CUR);
  if (position < 0) return -1;
  return static_cast<int64_t>(position) + m_pending;
}

int FileStream::ReadByte() {
  if (m_map && m_readPos < m_mapSize && !mapping_guard::Faulted(m_guardSlot)) {
    m_endFlag = false;
    return m_map[m_readPos++];
  }
  unsigned char byte = 0;
  return Read(&byte, 1) == 1 ? byte : -1;
}

namespace {

// Pages of the mapping that were read count as the process's memory. A
// large input lets them go now and then: they are still in the page cache,
// a later read maps them again, and what the lexer points at stays valid.
constexpr int64_t kTrimmedMapSize = 8 << 20;
constexpr int kSeeksPerTrim = 2048;

}  // namespace

int64_t FileStream::Seek(int64_t offset, int origin) {
  if (m_map) {
    m_endFlag = false;
    if (m_mapSize > kTrimmedMapSize && ++m_seeksSinceTrim >= kSeeksPerTrim) {
      m_seeksSinceTrim = 0;
      (void)::madvise(const_cast<unsigned char*>(m_map), static_cast<size_t>(m_mapSize),
                      MADV_DONTNEED);
    }
    int64_t position = origin == 2 ? m_mapSize + offset : offset;
    if (position < 0) {
      errno = EINVAL;
      return -1;
    }
    m_readPos = position;
    return position;
  }
  if (FlushPending() != 0) return -1;
  m_endFlag = false;
  m_skipped = true;
  off_t position = ::lseek(m_handle, static_cast<off_t>(offset), origin == 2 ? SEEK_END : SEEK_SET);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

void FileStream::Watch(const struct stat& st) {
  m_watching = S_ISREG(st.st_mode);
  m_openSize = static_cast<int64_t>(st.st_size);
  m_openModified = st.st_mtim;
}

bool FileStream::InputChanged() {
  if (mapping_guard::Faulted(m_guardSlot)) return true;
  if (!m_watching || m_handle < 0) return false;
  struct stat st;
  if (::fstat(m_handle, &st) != 0) return true;
  return static_cast<int64_t>(st.st_size) != m_openSize ||
         st.st_mtim.tv_sec != m_openModified.tv_sec || st.st_mtim.tv_nsec != m_openModified.tv_nsec;
}

const unsigned char* FileStream::View(int64_t* available) {
  // Past a fault the mapping reads as zeros: every later read of the input
  // ends at once instead of scanning them.
  int64_t rest = m_map && !mapping_guard::Faulted(m_guardSlot) ? m_mapSize - m_readPos : 0;
  if (available) *available = rest > 0 ? rest : 0;
  return rest > 0 ? m_map + m_readPos : nullptr;
}

void FileStream::LetGo(const unsigned char* from, size_t n) {
  // The pages are still in the page cache, and a later read maps them
  // again: nothing that points into the mapping goes stale.
  if (!m_map || m_owned || !from || from < m_map || n > static_cast<size_t>(m_mapSize) ||
      from - m_map > m_mapSize - static_cast<int64_t>(n))
    return;
  const uintptr_t page = PageBlock::kSmallPage;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + n) / page * page;
  if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void FileStream::OpenStdout() {
  ReleaseHandle();
  m_pending = 0;
  m_handle = STDOUT_FILENO;
  m_ownsHandle = false;  // the process keeps its standard output
  m_endFlag = false;
}
