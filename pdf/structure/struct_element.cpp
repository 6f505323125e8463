#include "pdf/structure/struct_element.h"

#include "pdf/syntax/pdf_value.h"

StructKind StructKindOf(const PdfValue* value) {
  if (!value || !value->IsDictionary()) return StructKind::None;
  if (const PdfValue* type = value->Get(kType)) {
    if (type->IsName("/StructElem")) return StructKind::Element;
    if (type->IsName("/StructTreeRoot")) return StructKind::Root;
    if (type->IsName("/MCR")) return StructKind::MarkedContent;
    if (type->IsName("/OBJR")) return StructKind::ObjectRef;
    return StructKind::None;
  }
  // /Type is optional in all four. An element has its structure type and
  // its parent; an action, which also has /S, has no /P.
  const PdfValue* s = value->Get("/S");
  const PdfValue* p = value->Get("/P");
  if (s && s->kind == ValueKind::Atom && p && p->kind == ValueKind::Reference &&
      !value->Get("/Subtype"))
    return StructKind::Element;
  if (value->Get("/MCID")) return StructKind::MarkedContent;
  if (const PdfValue* obj = value->Get("/Obj"); obj && obj->kind == ValueKind::Reference)
    return StructKind::ObjectRef;
  return StructKind::None;
}

bool IsStructureNode(const PdfValue* value) {
  StructKind kind = StructKindOf(value);
  return kind == StructKind::Root || kind == StructKind::Element;
}
