// Flate (zlib) decoding of input streams and compression of the streams the
// program writes itself.
#pragma once

#include <functional>

#include "base/dyn_string.h"
#include "pdf/filters/decode_status.h"

// Inflates a zlib stream and appends the result to out. A fault discards
// everything this call decoded (kCorrupt); input that ends before the zlib
// end marker keeps what was decoded (kTruncated).
DecodeStatus DecodeFlate(const unsigned char* data, int length, DynString& out,
                         int maxOutput = kMaxDecodedLength);

// Inflates as DecodeFlate does, but hands the output to `take` in pieces of
// at most `chunk` bytes instead of gathering it, for output too large to
// hold. A false return from `take` ends decoding with kTooLarge. On
// kCorrupt the caller must drop what it was given, as DecodeFlate does.
DecodeStatus InflateInPieces(const unsigned char* data, int length, int chunk,
                             const std::function<bool(const unsigned char*, int)>& take);

// Compresses data into result (cleared first) as a zlib stream followed by one
// line feed. result stays empty when the compressed form does not fit in
// length + 1000 bytes or zlib fails; the caller then writes the data as is.
// `level` is zlib's (-1 its default, 1 the fastest).
void Deflate(const unsigned char* data, int length, DynString& result, int level = -1);
