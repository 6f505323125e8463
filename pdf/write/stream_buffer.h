// Stream data the program makes itself (the placement content of a two-up
// page, rewritten content), written to the output as a stream object or
// inline, Flate-compressed when the compress flag is set. Streams copied
// unchanged from an input never pass through here.
#pragma once

#include <cstdint>

#include "base/dyn_string.h"

class PdfOutput;
class PdfObject;
class PdfValue;
class ObjectResolver;

class StreamBuffer {
 public:
  StreamBuffer() = default;
  explicit StreamBuffer(bool compressFlag) : compress(compressFlag ? 1 : 0) {}
  virtual ~StreamBuffer() = default;
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;

  // Writes the data at the current place of output: compressed as raw bytes,
  // or as one token. Returns the number of bytes written.
  virtual int WriteInline(PdfOutput& output);
  // Writes the data as stream object `number` (tagged, or 0 for a new one)
  // and returns its number; 0 when the object could not be begun (already
  // written, or the output failed), in which case nothing is written.
  virtual int WriteStreamObject(PdfOutput& output, int number);
  // Further entries of the stream dictionary, written before /Length.
  virtual void WriteExtraEntries(PdfOutput& /*output*/) {}
  // State a content-rewriting subclass reports; the plain buffer has none.
  virtual int State() const { return 0; }

  // The data as a zlib stream plus one line feed; empty (the data is then
  // written as it is) when compression fails or does not fit.
  // `level` is zlib's (-1 its default).
  void Deflate(DynString& result, int level = -1) const;
  // Replaces the data with the decoded data of stream; document resolves an
  // indirect /Filter and may be null. False when the stream cannot be decoded.
  bool Decode(const PdfValue& stream, ObjectResolver* document);
  // Decode with the holder's value and document.
  bool DecodeObject(const PdfObject& holder);

  DynString bytes;
  uint8_t compress = 0;
  // Kept for the content rewriter: inside a text object, and a flag that an
  // inline write clears.
  uint8_t m_inText = 0;
  uint8_t m_pendingFlag = 0;
};
