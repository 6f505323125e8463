/*
 * Gives out an object's value by number, kept in the cache, read just for the handle, or borrowed
 * when a transient read finds it cached.
 */
#include "pdf/read/object_cache.h"

#include "pdf/read/pdf_object.h"

PdfValue* ObjectCache::FetchedValue(int number) {
  PdfObject* held = Fetch(number);
  return held ? held->value.get() : nullptr;
}

ValueHandle ObjectCache::Get(int number, Hold mode) {
  switch (mode) {
    case Hold::Keep: {
      PdfObject* held = Fetch(number);
      return held ? ValueHandle(held->value.get(), held) : ValueHandle();
    }
    case Hold::Transient:
      if (PdfObject* held = Cached(number)) return ValueHandle(held->value.get(), held);
      return ValueHandle(ReadAfresh(number, true));
    case Hold::Fresh:
      // Passes over a cached holder, so the handle never shares its value.
      return ValueHandle(ReadAfresh(number, false));
  }
  return ValueHandle();
}
