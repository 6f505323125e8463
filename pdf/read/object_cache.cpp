/*
 * Lends out the value inside a holder, which keeps owning it.
 */
#include "pdf/read/object_cache.h"

#include "pdf/read/pdf_object.h"

PdfValue* ObjectCache::FetchedValue(int number) {
  PdfObject* held = Fetch(number);
  return held ? held->value.get() : nullptr;
}
