#include "pdf/read/spill_source.h"

#include <algorithm>

#include "base/spill_file.h"

SpillSource::SpillSource(SpillFile& spill, int64_t start, int64_t length)
    : m_spill(spill), m_start(start), m_length(length > 0 ? length : 0) {
  Load(std::min(m_length, kStep));
}

void SpillSource::Point() {
  const int64_t skip = m_consumed - m_windowStart;
  data = reinterpret_cast<const unsigned char*>(m_window.data()) + skip;
  fill = static_cast<int32_t>(static_cast<int64_t>(m_window.size()) - skip);
  base = m_consumed;
}

void SpillSource::Load(int64_t end) {
  end = std::min(end, m_length);
  const int64_t have = m_windowStart + static_cast<int64_t>(m_window.size());
  // The bytes already at hand from m_consumed on are kept; only the rest
  // is read.
  if (m_consumed >= m_windowStart && m_consumed <= have) {
    m_window.erase(0, static_cast<size_t>(m_consumed - m_windowStart));
  } else {
    m_window.clear();
  }
  m_windowStart = m_consumed;
  const int64_t from = m_windowStart + static_cast<int64_t>(m_window.size());
  if (end > from) {
    const size_t n = static_cast<size_t>(end - from);
    // Bytes the file cannot give end the source there.
    if (const char* bytes = m_spill.Read(m_start + from, n)) m_window.append(bytes, n);
  }
  Point();
}

bool SpillSource::AtEnd() {
  return m_length == 0 || m_consumed + pos >= m_length;
}

void SpillSource::SetMark() {
  m_consumed += pos;
  pos = 0;
  mark = 0;
  Point();
}

bool SpillSource::FillBuffer() {
  if (pos < fill) return true;
  const int64_t have = m_windowStart + static_cast<int64_t>(m_window.size());
  if (have >= m_length) return false;
  // The window grows from its start, so that a return to it still finds
  // its bytes; SetMark lets the bytes before it go.
  const int64_t keptPos = pos;
  Load(have + std::max(kStep, have - m_consumed));
  pos = static_cast<int32_t>(keptPos);
  return pos < fill;
}
