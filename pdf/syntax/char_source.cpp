#include "pdf/syntax/char_source.h"

#include <cstring>

#include "base/diag.h"
#include "pdf/syntax/raw_input.h"

DocumentSource::DocumentSource(RawInput* input, int64_t startOffset)
    : m_input(input), m_startOffset(startOffset) {
  m_buffer[0] = 0;
  data = m_buffer.data();
  base = startOffset;
  if (input) endstreamScans = &input->endstreamScans;
  int64_t available = 0;
  const unsigned char* view = input ? input->InputView(&available) : nullptr;
  if (view && available > 0) {
    m_view = view;
    m_viewLength = available;
    SetWindow();
  }
}

void DocumentSource::SetWindow() {
  int64_t rest = m_viewLength - m_consumed;
  data = m_view + m_consumed;
  fill = static_cast<int32_t>(rest > kMaxWindow ? kMaxWindow : rest);
  base = m_startOffset + m_consumed;
}

void DocumentSource::LetGo(const unsigned char* from, size_t n) {
  if (m_view && m_input) m_input->LetGoOfView(from, n);
}

bool DocumentSource::AtEnd() {
  if (m_view) return pos >= fill && m_consumed + fill >= m_viewLength;
  return pos >= fill && (!m_input || m_input->InputAtEnd());
}

int DocumentSource::Read(int offset, int n) {
  if (!m_input || n <= 0) return 0;
  int got = m_input->ReadRaw(m_buffer.data() + offset, n);
  // A misbehaving input must not make us trust more bytes than we asked for.
  if (got < 0) return 0;
  return got > n ? n : got;
}

void DocumentSource::RestoreMark() {
  // Without a mark (never set, or dropped by FillBuffer) there is nothing to
  // return to; rewinding to -1 would read before the buffer.
  if (mark < 0) return;
  pos = mark;
  mark = -1;
  if (!m_view && fill > kBufferSize) {
    std::memmove(m_buffer.data(), m_buffer.data() + pos, static_cast<size_t>(fill - pos));
    base += pos;
    fill -= pos;
    pos = 0;
  }
}

bool DocumentSource::FillBuffer() {
  if (m_view) {
    if (pos < fill) return true;
    if (m_consumed + fill >= m_viewLength) return false;
    // Only inputs beyond a window's reach get here: the window moves on,
    // keeping a pending mark inside it.
    int32_t from = mark >= 0 ? mark : pos;
    m_consumed += from;
    pos -= from;
    if (mark >= 0) mark = 0;
    SetWindow();
    return pos < fill;
  }
  unsigned char* buffer = m_buffer.data();
  if (mark >= 0 && mark + kMarkReach < pos) {
    DiagPrintf("FillBuffer: auto-disable restore mark\n");
    mark = -1;
  }
  if (mark < 0) {
    // Bytes not yet delivered (only when called before the buffer ran dry)
    // are kept at the start.
    int keep = fill > pos ? fill - pos : 0;
    if (keep > 0) std::memmove(buffer, buffer + pos, static_cast<size_t>(keep));
    base += pos;
    pos = 0;
    int got = Read(keep, kBufferSize - keep);
    fill = keep + got;
    if (fill == 0) buffer[0] = 0;
    return got > 0;
  }
  int want;
  if (mark > kBufferSize / 2) {
    // Keep the marked tail and refill the rest of the buffer behind it.
    int keep = fill - mark;
    std::memmove(buffer, buffer + mark, static_cast<size_t>(keep));
    base += mark;
    pos -= mark;
    fill = keep;
    mark = 0;
    want = kBufferSize - fill;
  } else {
    // The mark is near the buffer start: a short read behind fill is enough
    // for the look-ahead it protects.
    int room = kBufferSize - fill;
    want = room < kMarkReach ? room : kMarkReach;
  }
  int got = Read(fill, want);
  fill += got;
  if (got == 0) buffer[fill] = '\n';
  return got > 0;
}

MemorySource::MemorySource(const unsigned char* block, int64_t length)
    : m_block(block), m_length(block && length > 0 ? length : 0) {
  data = m_block;
  SetWindow();
}

void MemorySource::SetWindow() {
  int64_t rest = m_length - m_consumed;
  fill = static_cast<int32_t>(rest > kMaxWindow ? kMaxWindow : rest);
  base = m_consumed;
}

bool MemorySource::AtEnd() {
  return m_length == 0 || m_consumed + pos >= m_length;
}

void MemorySource::SetMark() {
  data += pos;
  m_consumed += pos;
  pos = 0;
  mark = 0;
  SetWindow();
}

bool MemorySource::FillBuffer() {
  if (pos < fill) return true;
  // When the window already reaches the end of the block, moving it would
  // only lose the bytes a pending mark must be able to return to.
  if (m_consumed + fill >= m_length) return false;
  mark = -1;
  data += pos;
  m_consumed += pos;
  pos = 0;
  SetWindow();
  return fill > 0;
}
