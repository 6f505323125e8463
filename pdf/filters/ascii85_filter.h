// ASCII base-85 decoding.
#pragma once

#include "base/dyn_string.h"
#include "pdf/filters/decode_status.h"

// Appends the decoded bytes to out. Stops at "~>" or the end of the input
// (kOk) or at a character that cannot appear in the data (kCorrupt); a
// partial group pending at the stop still yields its bytes.
DecodeStatus DecodeASCII85(const unsigned char* data, int length, DynString& out,
                           int maxOutput = kMaxDecodedLength);
