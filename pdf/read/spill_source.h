// Reads bytes set aside in a spill file as the lexer's character source:
// a window of them in memory at a time, behaving as a MemorySource over
// the same bytes would (a mark returns to the window's start, which only
// SetMark moves), so that a parse reads alike from either.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/syntax/char_source.h"

class SpillFile;

class SpillSource : public CharSource {
 public:
  // Bytes read on from the file at a time beyond what the window holds.
  static constexpr int64_t kStep = 16 * 1024;

  // The length bytes from start of spill; positions count from start.
  SpillSource(SpillFile& spill, int64_t start, int64_t length);
  SpillSource(const SpillSource&) = delete;
  SpillSource& operator=(const SpillSource&) = delete;

  bool AtEnd() override;
  void SetMark() override;
  void RestoreMark() override { pos = 0; }
  void ClearMark() override { mark = -1; }
  bool FillBuffer() override;

 private:
  // Makes the window start at m_consumed and reach `end` (or the end).
  void Load(int64_t end);
  void Point();

  SpillFile& m_spill;
  int64_t m_start;
  int64_t m_length;
  // Bytes before the window's start.
  int64_t m_consumed = 0;
  // The bytes from m_windowStart on, copied out of the spill file: a read
  // nested in the parse may use the file's own block meanwhile.
  std::string m_window;
  int64_t m_windowStart = 0;
};
