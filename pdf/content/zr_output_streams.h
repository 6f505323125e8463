// Content written by the program itself (rewritten page content): a
// StreamBuffer that notices when it is written out while a text object
// is still open.
#pragma once

#include "pdf/write/stream_buffer.h"

class ZROutPutStreams : public StreamBuffer {
 public:
  using StreamBuffer::StreamBuffer;

  // Builders mark the text object they open and close.
  void SetInText(bool inside) { m_inText = inside ? 1 : 0; }
  bool InText() const { return m_inText != 0; }

  int WriteInline(PdfOutput& output) override;
  int State() const override { return m_inText; }
};
