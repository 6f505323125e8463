// The objects of a document that a reader keeps in memory while it works on
// them, and the reading of a value through them. Wherever the file format
// lets a writer give a value either directly or as a reference to an object,
// readers take it through Resolve and handle both forms alike.
#pragma once

#include "pdf/syntax/pdf_value.h"

class PdfObject;

class ObjectCache {
 public:
  virtual ~ObjectCache() = default;

  // The holder of object `number`, read and kept on first use; null when it
  // cannot be read.
  virtual PdfObject* Fetch(int number) = 0;

  // `value` itself, or the value of the object it refers to, taken from the
  // kept objects (so that a change made to it is the one written later);
  // null when that object cannot be read. A direct value costs one test.
  PdfValue* Resolve(PdfValue* value) {
    if (!value || value->kind != ValueKind::Reference) return value;
    return FetchedValue(value->number);
  }

 private:
  PdfValue* FetchedValue(int number);
};
