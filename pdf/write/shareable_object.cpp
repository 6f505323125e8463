#include "pdf/write/shareable_object.h"

#include <string_view>

#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

bool IsName(const PdfValue& value) {
  return value.kind == ValueKind::Atom && value.text.view().starts_with('/');
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names)
    if (name == candidate) return true;
  return false;
}

bool HasReference(const PdfValue& value) {
  if (value.kind == ValueKind::Reference) return true;
  if (value.IsArray()) {
    for (const PdfValue* element = value.FirstElement(); element; element = element->NextSibling())
      if (HasReference(*element)) return true;
  } else if (value.IsDictionary()) {
    for (int i = 0; i < value.dict->entryCount(); ++i)
      if (const PdfValue* entry = value.dict->EntryAt(i); entry && HasReference(*entry))
        return true;
  }
  return false;
}

bool IsShareableDict(const PdfValue& value) {
  const PdfDict& dict = *value.dict;
  if (dict.entryCount() == 0) return false;
  if (const PdfValue* type = value.Get("/Type"); type && IsName(*type))
    return IsOneOf(type->text.view(), {"/Font", "/FontDescriptor", "/Encoding", "/ExtGState",
                                       "/Pattern", "/Halftone", "/Group"});
  if (value.Get("/Type")) return false;
  if (value.Get("/FunctionType") || value.Get("/ShadingType") || value.Get("/PatternType"))
    return true;
  // A resource dictionary: nothing but resource kinds.
  bool resources = true;
  for (int i = 0; i < dict.entryCount() && resources; ++i) {
    const char* key = nullptr;
    dict.EntryAt(i, &key);
    resources = key && IsOneOf(key, {"/Font", "/XObject", "/ExtGState", "/ColorSpace", "/Pattern",
                                     "/Shading", "/ProcSet", "/Properties"});
  }
  if (resources) return true;
  // A dictionary of plain values that names nothing and carries none of the
  // keys of the objects that have a place of their own (fields, annotations,
  // structure elements, outline items): the information dictionary of an
  // imported figure, decoding parameters.
  for (int i = 0; i < dict.entryCount(); ++i) {
    const char* key = nullptr;
    const PdfValue* entry = dict.EntryAt(i, &key);
    if (!key || IsOneOf(key, {"/Parent", "/P", "/Kids", "/K", "/FT", "/T", "/Subtype", "/S",
                              "/First", "/Next", "/Prev", "/Dest", "/A"}))
      return false;
    if (!entry || HasReference(*entry)) return false;
  }
  return true;
}

bool IsShareableArray(const PdfValue& value) {
  const PdfValue* first = value.FirstElement();
  if (!first) return false;
  if (IsName(*first))
    return IsOneOf(first->text.view(), {"/ICCBased", "/Indexed", "/Separation", "/DeviceN",
                                        "/CalRGB", "/CalGray", "/Lab", "/Pattern"});
  // Widths and other lists of plain values.
  return !HasReference(value);
}

}  // namespace

bool IsShareableObject(const PdfObject& holder) {
  if (holder.typeCode == kKindPage || holder.typeCode == kKindPages || !holder.value) return false;
  const PdfValue& value = *holder.value;
  if (value.HasStream()) return false;
  if (value.IsDictionary()) return IsShareableDict(value);
  if (value.IsArray()) return IsShareableArray(value);
  // A name, number or string as an object of its own.
  return value.kind != ValueKind::Reference && value.kind != ValueKind::None;
}
