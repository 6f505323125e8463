// The objects of a document that a reader keeps in memory while it works on
// them, and the one way to read a value through them. Wherever the file
// format lets a writer give a value either directly or as a reference to an
// object, readers take it through Get and handle both forms alike; the mode
// says whether what is read is kept.
#pragma once

#include <memory>

#include "pdf/read/value_handle.h"
#include "pdf/syntax/pdf_value.h"

class PdfObject;

class ObjectCache {
 public:
  virtual ~ObjectCache() = default;

  // The holder of object `number`, read and kept on first use; null when it
  // cannot be read.
  virtual PdfObject* Fetch(int number) = 0;
  // The holder of object `number` when the cache has it; never reads.
  virtual PdfObject* Cached(int number) const = 0;

  // `value` itself, or the value of the object it refers to, read as
  // `mode` says; an empty handle when that object cannot be read. A direct
  // value costs one test.
  ValueHandle Get(PdfValue* value, Hold mode) {
    if (!value || value->kind != ValueKind::Reference) return ValueHandle(value);
    return Get(value->number, mode);
  }
  // For readers that hold the value as const: they only look through the
  // handle and must not change what it points at.
  ValueHandle Get(const PdfValue* value, Hold mode) {
    return Get(const_cast<PdfValue*>(value), mode);
  }
  // The value of object `number`, read as `mode` says.
  ValueHandle Get(int number, Hold mode);

  // Get(value, Hold::Keep).get(), for the many readers that only follow a
  // value of a kept object: the kept object outlives any handle.
  PdfValue* Resolve(PdfValue* value) {
    if (!value || value->kind != ValueKind::Reference) return value;
    return FetchedValue(value->number);
  }

 protected:
  // Object `number` read from the file, not kept; null when it cannot be
  // read. `checked`: numbers outside the document's objects give null
  // without a read.
  virtual std::unique_ptr<PdfObject> ReadAfresh(int number, bool checked) = 0;

 private:
  PdfValue* FetchedValue(int number);
};
