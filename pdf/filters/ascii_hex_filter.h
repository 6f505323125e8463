// ASCII hexadecimal decoding.
#pragma once

#include "base/dyn_string.h"
#include "pdf/filters/decode_status.h"

// Appends the decoded bytes to out. White space is skipped, ">" ends the
// data, an odd last digit is completed with 0, and any other character
// counts as the digit F.
DecodeStatus DecodeASCIIHex(const unsigned char* data, int length, DynString& out,
                            int maxOutput = kMaxDecodedLength);
