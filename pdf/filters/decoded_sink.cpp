#include "pdf/filters/decoded_sink.h"

#include <climits>
#include <cstring>

DecodedSink::DecodedSink(DynString& out, int maxOutput)
    : m_out(out), m_base(out.length()), m_used(out.length()) {
  long long limit = static_cast<long long>(m_base) + (maxOutput > 0 ? maxOutput : 0);
  // DynString keeps a terminating NUL and some slack beyond its length.
  const long long hardLimit = INT_MAX - 128;
  m_limit = static_cast<int>(limit < hardLimit ? limit : hardLimit);
}

DecodedSink::~DecodedSink() {
  if (m_out.length() != m_used) m_out.Resize(m_used);
}

bool DecodedSink::Append(const unsigned char* bytes, int n) {
  if (m_failed) return false;
  if (n <= 0) return true;
  long long need = static_cast<long long>(m_used) + n;
  if (need > m_limit) {
    m_failed = true;
    Discard();
    return false;
  }
  // The string's length doubles as the capacity in use: grow it geometrically
  // so that many small pieces cost linear time, and trim when done.
  if (need > m_out.length()) {
    long long grown = static_cast<long long>(m_out.length()) * 2;
    if (grown < 4096) grown = 4096;
    if (grown < need) grown = need;
    if (grown > m_limit) grown = m_limit;
    // The room is filled by the copy below before it is read.
    if (!m_out.ResizeForOverwrite(static_cast<int>(grown))) {
      m_failed = true;
      m_base = m_used = 0;
      return false;
    }
  }
  std::memcpy(m_out.data() + m_used, bytes, static_cast<size_t>(n));
  m_used += n;
  return true;
}

void DecodedSink::Discard() {
  // Give back the grown buffer too: a refused stream may have reached the ceiling.
  DynString kept(m_out.data(), m_base);
  m_out = std::move(kept);
  m_used = m_base;
}
