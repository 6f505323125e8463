// LZW decoding with the PDF defaults (early change, 9 to 12 bit codes).
#pragma once

#include "base/dyn_string.h"
#include "pdf/filters/decode_status.h"

// Appends the decoded bytes to out. A bad code stops decoding (kCorrupt) and
// keeps what was decoded before it.
DecodeStatus DecodeLZW(const unsigned char* data, int length, DynString& out,
                       int maxOutput = kMaxDecodedLength);
