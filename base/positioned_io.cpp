#include "base/positioned_io.h"

#include <unistd.h>

#include <cerrno>

namespace {

// The retry loop shared by reads and writes; call moves bytes at an offset
// as pread and pwrite do.
template <typename Bytes, typename Call>
size_t Transfer(int fd, Bytes* bytes, size_t n, int64_t offset, Call call) {
  size_t done = 0;
  while (done < n) {
    ssize_t moved = call(fd, bytes + done, n - done, static_cast<off_t>(offset + done));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    done += static_cast<size_t>(moved);
  }
  return done;
}

}  // namespace

size_t ReadAt(int fd, void* buffer, size_t n, int64_t offset) {
  return Transfer(fd, static_cast<char*>(buffer), n, offset, ::pread);
}

size_t WriteAt(int fd, const void* data, size_t n, int64_t offset) {
  return Transfer(fd, static_cast<const char*>(data), n, offset, ::pwrite);
}
