// Values the field bookkeeping tests build and read: output numbers as the
// copier tags them, references to such numbers, and the text a value writes.
#pragma once

#include <string>

#include "pdf/forms/value_text.h"
#include "pdf/syntax/output_target.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/token_writer.h"

namespace forms_test {

inline int Tagged(int number) {
  return TokenWriter::kTagged + number;
}

inline std::string Ref(int number) {
  return std::to_string(Tagged(number)) + " 0 R";
}

// Leaves every reference as it stands.
struct Identity : ReferenceTranslator {
  int RefNum(int number, int /*row*/) override { return number; }
};

// The text of a value with its references written as they stand.
inline std::string TextOf(const PdfValue* value) {
  std::string text;
  Identity identity;
  TextWriter writer(text, identity);
  if (value) writer.WriteValue(value, 0);
  return text;
}

}  // namespace forms_test
