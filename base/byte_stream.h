// The file interface every document reads and writes through. Failures are
// operating-system error codes or zero counts, never exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // Creates or truncates path for writing; 0 or the system error code.
  virtual int OpenWrite(const char* path) = 0;
  // Opens an existing file for reading; 0 or the system error code.
  virtual int OpenRead(const char* path) = 0;
  // Writes out what is pending and closes; 0 or the system error code.
  virtual int Close() = 0;
  // Bytes read; 0 at the end of the file or on error.
  virtual int32_t Read(void* buffer, int32_t n) = 0;
  // Bytes accepted; 0 on error (the error number is left set).
  virtual int32_t Write(const void* data, int32_t n) = 0;
  virtual bool AtEnd() = 0;
  virtual int64_t Tell() = 0;
  // One byte as 0..255, or -1 when nothing could be read.
  virtual int ReadByte() = 0;
  // origin 2 counts from the end of the file, every other origin from the
  // start. Yields the new position.
  virtual int64_t Seek(int64_t offset, int origin) = 0;
  virtual void OpenStdout() = 0;
  // The bytes from the current position to the end of the input when the
  // whole input is readable in memory, with their count; null (and 0) when
  // it is not. The position does not move; the view stays valid until the
  // stream is closed or reopened.
  // Whether the input changed while it was open (truncated, rewritten), so
  // that what was read of it cannot be trusted.
  virtual bool InputChanged() { return false; }
  // Whether bytes already written can be written over (a regular file or
  // memory; not a pipe).
  virtual bool CanRewrite() const { return false; }
  // Writes n bytes over those at offset, which must all have been written
  // before; the position for further writes stays. false when that cannot
  // be done.
  virtual bool Rewrite(int64_t /*offset*/, const void* /*data*/, int32_t /*n*/) { return false; }
  virtual const unsigned char* View(int64_t* available) {
    if (available) *available = 0;
    return nullptr;
  }
  // The n bytes of the view at from were read and will not be soon again:
  // a mapping of the file may give back the pages they fill whole.
  virtual void LetGo(const unsigned char* /*from*/, size_t /*n*/) {}
};
