#include "pdf/forms/field_diverter.h"

#include <iterator>

#include "pdf/forms/field_tree.h"
#include "pdf/forms/form_merge.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

// Whether the font's descriptor carries a font program. A font without one
// is drawn from the font its base font name names.
bool EmbedsProgram(PDFInput& source, PdfValue& font) {
  ValueHandle descriptor = source.Get(font.Get("/FontDescriptor"), Hold::Transient);
  if (!descriptor.IsDictionary()) return false;
  return descriptor->Get("/FontFile") || descriptor->Get("/FontFile2") ||
         descriptor->Get("/FontFile3");
}

}  // namespace

FieldDiverter::FieldDiverter(FormMerge& merge) : m_merge(merge) {
  m_merge.BeginSource();
}

bool FieldDiverter::Divert(PdfObject& holder, PDFInput& source, int row) {
  m_lastField = nullptr;
  PdfValue* dict = holder.value.get();
  if (!dict || !dict->IsDictionary() || !source.output) return false;
  // A page-tree node is written by the page tree, whatever field keys a
  // damaged file gave it: the form must not write it a second time.
  if (holder.typeCode == kKindPage || holder.typeCode == kKindPages) return false;
  m_merge.PrepareSource(source);
  PdfValue* type = dict->Get(kType);
  PdfValue* subtype = dict->Get("/Subtype");
  // What the form's field tree lists is a field, named or not.
  if (const FieldTree::Node* node = m_merge.TreeNode(holder.objNum);
      node && (!type || type->IsName("/Annot")) && (!subtype || subtype->IsName("/Widget"))) {
    // A widget that is no field's and has no name is only an annotation.
    if (!node->kids && node->parent == 0 && !dict->Get(kParent) && !dict->Get("/T")) return false;
    m_merge.StoreField(holder, source, row);
    m_lastField = &holder;
    return true;
  }
  if (subtype && (!type || type->IsName("/Annot"))) {
    if (subtype->IsName("/Widget")) {
      // Neither a field nor a field's kid: nothing to file it under.
      if (!dict->Get(kParent) && !dict->Get("/T")) return false;
      m_merge.StoreField(holder, source, row);
      m_lastField = &holder;
      return true;
    }
    if (type) return false;
  }
  PdfValue* t = dict->Get("/T");
  if (dict->Get(kKids) && t && t->kind == ValueKind::String) {
    m_merge.StoreField(holder, source, row);
    m_lastField = &holder;
    return true;
  }
  if (dict->Get(kLength) && dict->Get("/BBox")) RegisterAppearanceFonts(*dict, source, row);
  if (type && type->IsName("/Font") && dict->Get("/Widths") && dict->Get("/BaseFont") &&
      !m_merge.keepFonts()) {
    StoreFont(holder, source, row);
    return true;
  }
  return false;
}

bool FieldDiverter::AfterHeldWrite(PdfObject& holder, PDFInput& /*source*/, int /*row*/) {
  bool taken = m_lastField == &holder;
  m_lastField = nullptr;
  return taken;
}

void FieldDiverter::RegisterAppearanceFonts(PdfValue& dict, PDFInput& source, int row) {
  ValueHandle resources = source.Get(dict.Get(kResources), Hold::Transient);
  ValueHandle fonts =
      resources.IsDictionary() ? source.Get(resources->Get(kFont), Hold::Transient) : ValueHandle();
  if (!fonts.IsDictionary()) return;
  for (int i = 0; i < fonts->dict->entryCount(); ++i) {
    const char* key = nullptr;
    PdfValue* font = fonts->dict->EntryAt(i, &key);
    if (!font || !key || font->kind != ValueKind::Reference) continue;
    m_merge.fonts().RegisterFormFont(key, source.output->RefNum(font->number, row));
  }
}

void FieldDiverter::StoreFont(PdfObject& holder, PDFInput& source, int row) {
  // The register keeps the font as text: it is written from the holder with
  // the fetched values of the entries it reads in place, without a copy of
  // the tree.
  FormFonts::FontEntry replace[] = {{"/Widths", nullptr},
                                    {"/BaseFont", nullptr},
                                    {"/FirstChar", nullptr},
                                    {"/LastChar", nullptr}};
  for (FormFonts::FontEntry& r : replace) {
    PdfValue* entry = holder.value->Get(r.key);
    if (!entry || entry->kind != ValueKind::Reference) continue;
    r.value = source.Resolve(entry);
  }
  m_merge.fonts().StoreFont(*holder.value, replace, static_cast<int>(std::size(replace)),
                            *source.output, row, source.output->OwnNumber(holder.objNum, row),
                            EmbedsProgram(source, *holder.value), holder.objNum);
}
