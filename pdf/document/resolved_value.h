// A value of an input taken as it is or, when it is a reference, as the
// object it names (read afresh, decrypted); the object read lives as long as
// this. Null when the reference leads nowhere.
#pragma once

#include <memory>

#include "pdf/read/pdf_object.h"

class PDFInput;
class PdfValue;

class ResolvedValue {
 public:
  ResolvedValue(PDFInput& input, const PdfValue* value);

  const PdfValue* get() const { return m_value; }
  const PdfValue* operator->() const { return m_value; }
  explicit operator bool() const { return m_value != nullptr; }
  bool IsArray() const;
  bool IsDictionary() const;

 private:
  std::unique_ptr<PdfObject> m_held;
  const PdfValue* m_value = nullptr;
};
