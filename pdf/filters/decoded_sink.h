// Appends decoded bytes to a caller's string with geometric growth and a
// ceiling on the number of bytes added.
#pragma once

#include "base/dyn_string.h"

class DecodedSink {
 public:
  // Bytes are appended after what out already holds; at most maxOutput of them.
  DecodedSink(DynString& out, int maxOutput);
  // Trims out to the bytes actually appended.
  ~DecodedSink();
  DecodedSink(const DecodedSink&) = delete;
  DecodedSink& operator=(const DecodedSink&) = delete;

  // False when the ceiling would be passed or memory ran out; the sink then
  // refuses every further append.
  bool Append(const unsigned char* bytes, int n);
  // Drops everything appended so far.
  void Discard();
  int appended() const { return m_used - m_base; }
  bool failed() const { return m_failed; }

 private:
  DynString& m_out;
  int m_base;
  int m_used;
  int m_limit;  // largest length out may reach
  bool m_failed = false;
};
