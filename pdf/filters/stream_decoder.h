// Decodes the data of a stream value through the filters its dictionary names.
#pragma once

#include "base/dyn_string.h"
#include "pdf/filters/decode_status.h"

class PdfValue;
class ObjectResolver;

// Replaces out with the decoded data of stream (a dictionary value with its
// data attached). document resolves a /Filter given as a reference and may be
// null. False, with out empty, when the value is no dictionary or has no
// /Length, when a filter is not supported ("cannot decode %s\n"), or when a
// filter's output would pass maxOutput bytes. A filter that meets corrupt
// data leaves what it keeps of it and decoding still succeeds.
bool Decode(const PdfValue& stream, ObjectResolver* document, DynString& out,
            int maxOutput = kMaxDecodedLength);
