/*
 * Turns a value into text appended to a caller's string, and parses such text back into a tree
 * whose references are tagged before the caller sees them.
 */
#include "pdf/forms/value_text.h"

#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"

namespace {

// Only numbers below kTagged are raised, so one that is tagged already keeps its value. The
// recursion covers array elements and dictionary entries, and goes as deep as the value is nested.
void TagReferences(PdfValue& value) {
  if (value.kind == ValueKind::Reference && value.number < TokenWriter::kTagged)
    value.number += TokenWriter::kTagged;
  for (PdfValue* element = value.FirstElement(); element; element = element->NextSibling())
    TagReferences(*element);
  if (value.dict)
    for (int i = 0; PdfValue* entry = value.dict->EntryAt(i); ++i) TagReferences(*entry);
}

}  // namespace

TextWriter::TextWriter(std::string& out, ReferenceTranslator& translator)
    : m_out(out), m_translator(translator) {
  // The column starts at zero even when the string already holds text.
  column = 0;
}

int TextWriter::RefNum(int number, int row) {
  return m_translator.RefNum(number, row);
}

bool TextWriter::WriteBytes(const char* data, int length) {
  // Null data fails even with length 0, and nothing is appended.
  if (!data || length < 0) return false;
  m_out.append(data, static_cast<size_t>(length));
  return true;
}

bool TextWriter::WriteSeparated(bool blank, std::string_view text) {
  if (blank) m_out.push_back(' ');
  m_out.append(text);
  return true;
}

std::unique_ptr<PdfValue> ParseValueText(const char* text, int64_t length) {
  MemorySource source(text, length);
  PdfParser parser(&source, ' ', nullptr);
  std::unique_ptr<PdfValue> value = parser.ParseNext();
  if (!value || !value->IsDictionary()) return nullptr;
  // The text carries output numbers; tagged, they are written as they are.
  TagReferences(*value);
  return value;
}
