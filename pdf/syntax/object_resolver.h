// Lets the syntax and filter layers read an indirect object of the document
// they belong to (an indirect /Length, a referenced /Filter) without knowing
// the document class, which lives in a layer above them.
#pragma once

#include <memory>

class PdfValue;

class ObjectResolver {
 public:
  virtual ~ObjectResolver() = default;
  // Parses object objNum at its offset and restores the current input
  // position afterwards. foundNum receives the number of the object header
  // actually found there (0 when there was none). The caller owns the result,
  // which is null when nothing could be parsed.
  virtual std::unique_ptr<PdfValue> ResolveObject(int objNum, int* foundNum) = 0;
};
