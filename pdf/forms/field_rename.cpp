/*
 * Builds the /T of a renamed field: SuffixedName makes the new bytes, TitleValue encodes them as a
 * literal string.
 */
#include "pdf/forms/field_rename.h"

#include "base/dyn_string.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_value.h"

std::string SuffixedName(std::string_view name, int n) {
  const std::string suffix = "#" + std::to_string(n);
  std::string out(name);
  const bool utf16 = name.size() >= 2 && static_cast<unsigned char>(name[0]) == 0xFE &&
                     static_cast<unsigned char>(name[1]) == 0xFF;
  for (char c : suffix) {
    // The mark FE FF means big-endian, so a zero byte precedes each ASCII character: "#2" becomes
    // 00 23 00 32.
    if (utf16) out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

std::unique_ptr<PdfValue> TitleValue(std::string_view name) {
  DynString text;
  EncodeString(name.data(), static_cast<int>(name.size()), text, StringSyntax::Literal);
  return std::make_unique<PdfValue>(std::string(text.view()).c_str());
}
