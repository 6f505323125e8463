/*
 * Inflates and deflates zlib streams in memory. DecodeFlate chooses a buffer size and lets
 * InflateInPieces run zlib, passing each piece to a DecodedSink that enforces the output ceiling;
 * other callers can use InflateInPieces with a consumer of their own. Deflate goes the other way
 * in a single call and replaces its result instead of appending.
 */
#include "pdf/filters/flate_filter.h"

#include <zlib.h>

#include <climits>

#include "base/diag.h"
#include "pdf/filters/decoded_sink.h"

namespace {

constexpr int kSmallInput = 100000;
constexpr int kSmallBuffer = 500000;

// With a high ceiling, 100000 bytes of input get a 500000-byte buffer and 200000 get 1000000. A
// ceiling of 1000 cuts either to 1001; the extra byte also keeps the size above zero when the
// ceiling is 0.
int InflateBufferSize(int length, int maxOutput) {
  long long size = length <= kSmallInput ? kSmallBuffer : 5LL * length;
  // A buffer larger than the whole permitted output only wastes memory.
  long long useful = static_cast<long long>(maxOutput) + 1;
  if (size > useful) size = useful;
  if (size > INT_MAX) size = INT_MAX;
  return static_cast<int>(size);
}

}  // namespace

DecodeStatus DecodeFlate(const unsigned char* data, int length, DynString& out, int maxOutput) {
  if (!data || length < 0) length = 0;
  if (maxOutput < 0) maxOutput = 0;
  DecodedSink sink(out, maxOutput);
  const DecodeStatus status =
      InflateInPieces(data, length, InflateBufferSize(length, maxOutput),
                      [&sink](const unsigned char* bytes, int n) { return sink.Append(bytes, n); });
  // Output ahead of a fault is dropped here, while that of a truncated stream is kept. A sink that
  // refused a piece has already discarded its own.
  if (status == DecodeStatus::kCorrupt) sink.Discard();
  return status;
}

// The buffer is reused for each piece, so take must use or copy the bytes before it returns. When
// take returns false, decoding ends with kTooLarge.
DecodeStatus InflateInPieces(const unsigned char* data, int length, int chunk,
                             const std::function<bool(const unsigned char*, int)>& take) {
  if (!data || length < 0) length = 0;
  if (chunk <= 0) return DecodeStatus::kTooLarge;
  z_stream zs{};
  // 15 expects a zlib header and allows windows up to 32 KB.
  if (inflateInit2(&zs, 15) != Z_OK) return DecodeStatus::kCorrupt;
  DynString bufferSpace;
  auto* buffer = reinterpret_cast<unsigned char*>(bufferSpace.ResizeForOverwrite(chunk));
  if (!buffer) {
    inflateEnd(&zs);
    return DecodeStatus::kTooLarge;
  }
  static const unsigned char kNothing = 0;
  zs.next_in = const_cast<unsigned char*>(length > 0 ? data : &kNothing);
  zs.avail_in = static_cast<uInt>(length);
  int status = Z_OK;
  for (;;) {
    zs.next_out = buffer;
    zs.avail_out = static_cast<uInt>(chunk);
    status = inflate(&zs, Z_SYNC_FLUSH);
    int produced = chunk - static_cast<int>(zs.avail_out);
    // Done before the status is examined, because the call that reports the end or a fault may
    // also have produced bytes.
    if (produced > 0 && !take(buffer, produced)) {
      inflateEnd(&zs);
      return DecodeStatus::kTooLarge;
    }
    if (status != Z_OK) break;
    // With the input used up, a buffer that came back full may still leave
    // output pending inside zlib; only a partly filled one means all is out.
    if (zs.avail_in == 0 && zs.avail_out != 0) break;
  }
  inflateEnd(&zs);
  if (status == Z_STREAM_END) return DecodeStatus::kOk;
  // No progress possible with no input left: the data simply stopped early.
  if (status == Z_OK || (status == Z_BUF_ERROR && zs.avail_in == 0)) {
    return DecodeStatus::kTruncated;
  }
  return DecodeStatus::kCorrupt;
}

// On failure result is left empty. Success is never empty, even for empty input, since the line
// feed is always there.
void Deflate(const unsigned char* data, int length, DynString& result, int level) {
  result.Clear();
  if (!data || length < 0) length = 0;
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    DiagPrintf("deflate error\n");
    return;
  }
  long long area = static_cast<long long>(length) + 1000;
  // One byte more for the line feed that follows the compressed data.
  if (area + 1 > INT_MAX - 128 || !result.Resize(static_cast<int>(area + 1))) {
    deflateEnd(&zs);
    result = DynString();
    return;
  }
  static const unsigned char kNothing = 0;
  zs.next_in = const_cast<unsigned char*>(length > 0 ? data : &kNothing);
  zs.avail_in = static_cast<uInt>(length);
  zs.next_out = reinterpret_cast<unsigned char*>(result.data());
  // zlib is told of area bytes only, so the line feed written at index produced fits even when the
  // output fills them all.
  zs.avail_out = static_cast<uInt>(area);
  int status = deflate(&zs, Z_FINISH);
  int produced = static_cast<int>(area) - static_cast<int>(zs.avail_out);
  deflateEnd(&zs);
  // Z_FINISH must complete in this one call; output that did not fit counts as failure, and the
  // partial stream is dropped.
  if (status != Z_STREAM_END) {
    result = DynString();
    return;
  }
  result.data()[produced] = '\n';
  result.Resize(produced + 1);
}
