/*
 * Turns a possibly indirect value into a plain pointer by reading the referenced object once, at
 * construction; a direct value stays borrowed from the caller.
 */
#include "pdf/document/resolved_value.h"

#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

ResolvedValue::ResolvedValue(PDFInput& input, const PdfValue* value) {
  if (!value || value->kind != ValueKind::Reference) {
    m_value = value;
    return;
  }
  m_held = input.ReadObject(value->number);
  if (m_held) m_value = m_held->value.get();
}

bool ResolvedValue::IsArray() const {
  return m_value && m_value->IsArray();
}

bool ResolvedValue::IsDictionary() const {
  return m_value && m_value->IsDictionary();
}
