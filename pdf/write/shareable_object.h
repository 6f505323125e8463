// Whether an object may be written once for every place that holds the same
// bytes: only objects without an identity of their own (fonts and their
// parts, colour spaces, patterns, shadings, graphics states, functions,
// resource dictionaries, plain values that name nothing). Pages, annotations, fields,
// structure elements and outline items are never shared: two of them with
// the same bytes are still two.
#pragma once

class PdfObject;

// For an object that is not a stream; every stream may be shared.
bool IsShareableObject(const PdfObject& holder);
