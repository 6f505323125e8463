// Reads and writes at a file offset, retried until done: a system call may
// move fewer bytes than asked or be interrupted by a signal.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads up to n bytes at offset; the number read, short at the file's end
// or on an error.
size_t ReadAt(int fd, void* buffer, size_t n, int64_t offset);
// Writes n bytes at offset; the number written, short on an error.
size_t WriteAt(int fd, const void* data, size_t n, int64_t offset);
