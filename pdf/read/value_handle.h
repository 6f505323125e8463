// A value of a document as a reader gets it from the document's objects:
// either one the document keeps (the handle only points at it) or an object
// read afresh that the handle owns and drops with itself. Move-only, so
// that an object read for one look is never kept by accident.
#pragma once

#include <memory>

#include "pdf/read/pdf_object.h"

// How a reference is resolved.
enum class Hold : uint8_t {
  // Read into the document's cache on first use and kept there, so that a
  // change made to it is the one written later.
  Keep,
  // The cached object when the cache has it, else read afresh and owned by
  // the handle: a look that does not grow the cache.
  Transient,
  // Always read afresh and owned by the handle, even when the cache holds
  // (perhaps edited) the same object: for readers that take the object
  // apart or must see it as the file has it.
  Fresh,
};

class ValueHandle {
 public:
  ValueHandle() = default;
  // A value that lives elsewhere (a direct value or a kept object's).
  explicit ValueHandle(PdfValue* value, PdfObject* object = nullptr)
      : m_value(value), m_object(object) {}
  // An object read afresh, owned from now on.
  explicit ValueHandle(std::unique_ptr<PdfObject> read)
      : m_owned(std::move(read)),
        m_value(m_owned ? m_owned->value.get() : nullptr),
        m_object(m_owned.get()) {}
  ValueHandle(ValueHandle&&) noexcept = default;
  ValueHandle& operator=(ValueHandle&&) noexcept = default;
  ValueHandle(const ValueHandle&) = delete;
  ValueHandle& operator=(const ValueHandle&) = delete;

  PdfValue* get() const { return m_value; }
  PdfValue* operator->() const { return m_value; }
  PdfValue& operator*() const { return *m_value; }
  explicit operator bool() const { return m_value != nullptr; }
  bool IsArray() const { return m_value && m_value->IsArray(); }
  bool IsDictionary() const { return m_value && m_value->IsDictionary(); }

  // The holder of the object the value came from; null for a direct value.
  PdfObject* object() const { return m_object; }
  // Whether the handle owns what it points at (read afresh).
  bool owned() const { return m_owned != nullptr; }
  // The owned object, moved out (the handle is empty then); null when the
  // handle owns nothing.
  std::unique_ptr<PdfObject> Take() {
    m_value = nullptr;
    m_object = nullptr;
    return std::move(m_owned);
  }

 private:
  std::unique_ptr<PdfObject> m_owned;
  PdfValue* m_value = nullptr;
  PdfObject* m_object = nullptr;
};
