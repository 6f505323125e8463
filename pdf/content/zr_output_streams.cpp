/*
 * Reports a text object still open at write time, then writes the stream regardless.
 */
#include "pdf/content/zr_output_streams.h"

#include "base/diag.h"

int ZROutPutStreams::WriteInline(PdfOutput& output) {
  if (m_inText) DiagPrintf("ZROutPutStreams:  - \"ET\" probably missing\n");
  m_pendingFlag = 0;
  return StreamBuffer::WriteInline(output);
}
