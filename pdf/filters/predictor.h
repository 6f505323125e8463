// Undoes the predictors a Flate or LZW stream may name in its /DecodeParms:
// TIFF predictor 2 (horizontal differencing) and the PNG predictors, whose
// rows each start with a filter type byte (None, Sub, Up, Average, Paeth).
#pragma once

#include <cstdint>

#include "base/dyn_string.h"

class PdfValue;

struct PredictorParams {
  int predictor = 1;  // 1 none, 2 TIFF, anything from 10 PNG
  int colors = 1;
  int bitsPerComponent = 8;
  int64_t columns = 1;

  // Bytes of one row without its filter byte, and of one pixel (at least 1).
  int64_t RowBytes() const;
  int PixelBytes() const;
  bool Predicted() const { return predictor >= 2; }
  bool Png() const { return predictor >= 3; }
};

// The parameters of the stream's filter: /DecodeParms as a dictionary, or
// the first dictionary of an array given alongside a filter array.
PredictorParams PredictorParamsOf(const PdfValue& stream);

// Replaces data with the rows the predictor encoded: PNG rows lose their
// filter byte. A final partial row is dropped. A PNG filter type above 4 is
// reported ("unexpected predictor %d\n" on standard error) and its row taken
// as stored. False (data unchanged) for parameters that name no usable row.
bool Unpredict(const PredictorParams& params, DynString& data);
