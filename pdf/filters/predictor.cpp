/*
 * Restores rows that were stored as differences from neighbouring values, working inside the
 * caller's buffer. PredictorParamsOf reads the row layout from the stream's dictionary, and
 * Unpredict checks it before computing sizes from it. TIFF rows are then summed component by
 * component, PNG rows byte by byte from the left and the row above. PNG rows must go top to
 * bottom, and both kinds left to right, because later steps read values already restored.
 */
#include "pdf/filters/predictor.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pdf/syntax/pdf_value.h"

namespace {

// Far beyond any real row; keeps the products below from overflowing.
constexpr int64_t kMaxColumns = int64_t{1} << 32;

int PaethPredictor(int left, int up, int upLeft) {
  int p = left + up - upLeft;
  int pa = std::abs(p - left);
  int pb = std::abs(p - up);
  int pc = std::abs(p - upLeft);
  // Ties go to left, then up, as PNG requires. With left 10, up 20 and upLeft 12, p is 18 and the
  // distances are 8, 2 and 6, so up wins.
  if (pa <= pb && pa <= pc) return left;
  return pb <= pc ? up : upLeft;
}

// One component of bits width at index i of a packed row.
unsigned Component(const unsigned char* row, int64_t i, int bits) {
  if (bits == 8) return row[i];
  if (bits == 16) return (static_cast<unsigned>(row[2 * i]) << 8) | row[2 * i + 1];
  // Widths 1, 2 and 4 never straddle a byte, and the first component sits in the high bits: for
  // bits 2 and i 5, bit is 10, so byte 1 is shifted by 4.
  int64_t bit = i * bits;
  int shift = 8 - bits - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

void SetComponent(unsigned char* row, int64_t i, int bits, unsigned value) {
  if (bits == 8) {
    row[i] = static_cast<unsigned char>(value);
  } else if (bits == 16) {
    row[2 * i] = static_cast<unsigned char>(value >> 8);
    row[2 * i + 1] = static_cast<unsigned char>(value);
  } else {
    int64_t bit = i * bits;
    int shift = 8 - bits - static_cast<int>(bit % 8);
    // Clears just this component's bits, so neighbours sharing the byte survive.
    unsigned mask = ((1u << bits) - 1) << shift;
    row[bit / 8] = static_cast<unsigned char>((row[bit / 8] & ~mask) | ((value << shift) & mask));
  }
}

void UndoTiffRow(unsigned char* row, const PredictorParams& p) {
  const int64_t components = p.columns * p.colors;
  const unsigned mask = p.bitsPerComponent == 16 ? 0xffffu : (1u << p.bitsPerComponent) - 1;
  // The first pixel is stored as is. Each later sum reads the restored component one pixel back:
  // one-colour bytes 10, 5, 250 become 10, 15, 9.
  for (int64_t i = p.colors; i < components; ++i) {
    unsigned sum = Component(row, i, p.bitsPerComponent) +
                   Component(row, i - p.colors, p.bitsPerComponent);
    SetComponent(row, i, p.bitsPerComponent, sum & mask);
  }
}

}  // namespace

int64_t PredictorParams::RowBytes() const {
  return (columns * colors * bitsPerComponent + 7) / 8;
}

int PredictorParams::PixelBytes() const {
  int bytes = (colors * bitsPerComponent + 7) / 8;
  return bytes > 0 ? bytes : 1;
}

PredictorParams PredictorParamsOf(const PdfValue& stream) {
  PredictorParams params;
  const PdfValue* parms = stream.Get("/DecodeParms");
  if (parms && parms->IsArray()) {
    const PdfValue* e = parms->FirstElement();
    while (e && !e->IsDictionary()) e = e->NextSibling();
    parms = e;
  }
  // The defaults name predictor 1, for which Unpredict leaves the data alone.
  if (!parms || !parms->IsDictionary()) return params;
  if (const PdfValue* v = parms->Get("/Predictor")) params.predictor = v->AsInt();
  if (const PdfValue* v = parms->Get("/Colors")) params.colors = v->AsInt();
  if (const PdfValue* v = parms->Get("/BitsPerComponent")) params.bitsPerComponent = v->AsInt();
  if (const PdfValue* v = parms->Get("/Columns")) params.columns = v->AsInt64();
  return params;
}

bool Unpredict(const PredictorParams& p, DynString& data) {
  if (!p.Predicted()) return true;
  const int bits = p.bitsPerComponent;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
  // Within these limits a row has at most 2^41 bits and at least one byte, so the divisions below
  // never divide by zero.
  if (p.colors < 1 || p.colors > 32 || p.columns < 1 || p.columns > kMaxColumns) return false;
  const int64_t rowBytes = p.RowBytes();
  auto* bytes = reinterpret_cast<unsigned char*>(data.data());
  const int64_t length = data.length();

  if (!p.Png()) {
    const int64_t rows = length / rowBytes;
    for (int64_t r = 0; r < rows; ++r) UndoTiffRow(bytes + r * rowBytes, p);
    data.Resize(static_cast<int>(rows * rowBytes));
    return true;
  }

  // PNG rows carry a filter byte; the decoded rows are packed in place
  // behind each other, the one above feeding the next.
  const int64_t stored = rowBytes + 1;
  const int64_t rows = length / stored;
  const int bpp = p.PixelBytes();
  std::vector<unsigned char> zeros(static_cast<size_t>(rowBytes), 0);
  for (int64_t r = 0; r < rows; ++r) {
    // Read before the loop, since row 0's first output byte overwrites it.
    const int filter = bytes[r * stored];
    const unsigned char* in = bytes + r * stored + 1;
    unsigned char* out = bytes + r * rowBytes;
    const unsigned char* up = r > 0 ? bytes + (r - 1) * rowBytes : zeros.data();
    for (int64_t i = 0; i < rowBytes; ++i) {
      // Both left-hand neighbours count as 0 in the first pixel. out and up hold restored bytes,
      // which is what the filters refer to.
      const int left = i >= bpp ? out[i - bpp] : 0;
      const int upLeft = i >= bpp ? up[i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = left; break;
        case 2: predicted = up[i]; break;
        case 3: predicted = (left + up[i]) / 2; break;
        case 4: predicted = PaethPredictor(left, up[i], upLeft); break;
        default: break;
      }
      // out lies one byte before in (and r bytes earlier still): writing it
      // never overwrites a byte of this row not read yet.
      out[i] = static_cast<unsigned char>(in[i] + predicted);
    }
    if (filter > 4) std::fprintf(stderr, "unexpected predictor %d\n", filter);
  }
  data.Resize(static_cast<int>(rows * rowBytes));
  return true;
}
