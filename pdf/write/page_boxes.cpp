/*
 * Reads and writes page boxes, and keeps /Count and /Kids in step when pages leave the tree.
 * CropBox and FindMediaBoxOwner start at a page and climb through ParentOf to the nearest node
 * with an entry, stopping after 256 nodes so that a loop of parents ends. RemoveFromCount climbs
 * too, but changes only direct integer counts; CountOf makes an indirect one direct.
 */
#include "pdf/write/page_boxes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/diag.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace {

constexpr int kMaxAncestors = 256;

// A missing box or one that is not an array leaves four zeros; elements past the fourth are
// ignored.
void ReadBox(PDFInput& source, PdfValue* box, float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = 0;
  box = source.Resolve(box);
  if (!box) return;
  if (!box->IsArray()) {
    DiagPrintf("MediaBox: array expected\n");
    return;
  }
  if (box->ElementCount() != 4) DiagPrintf("MediaBox: 4 values expected\n");
  int i = 0;
  for (PdfValue* e = box->FirstElement(); e && i < 4; e = e->NextSibling(), ++i)
    if (const PdfValue* number = source.Resolve(e)) out[i] = static_cast<float>(number->AsReal());
}

std::unique_ptr<PdfValue> BoxNumber(float value) {
  // A damaged file's box can hold any number, and a sum of two of them
  // infinity: beyond what an integer holds, the nearest integer is written.
  double v = std::isnan(value) ? 0.0 : static_cast<double>(value);
  v = std::clamp(v, -2147483647.0, 2147483647.0);
  // A value with a first decimal keeps it; any other is written as an integer.
  long tenths = static_cast<long>(v * 10);
  // 595.28 gives 5952 tenths and stays real; 612.04 gives 6120 and is written as 612.
  if (tenths % 10 != 0) return PdfValue::MakeReal(static_cast<float>(v));
  return PdfValue::MakeInteger(static_cast<int>(v));
}

}  // namespace

// The linked parent wins over the dictionary's /Parent, which is fetched only when it is a
// reference.
PdfObject* ParentOf(PDFInput& source, PdfObject& page) {
  if (page.parent) return page.parent;
  PdfValue* parent = page.value ? page.value->Get(kParent) : nullptr;
  if (!parent || parent->kind != ValueKind::Reference) return nullptr;
  return source.Fetch(parent->number);
}

PdfObject* FindMediaBoxOwner(PDFInput& source, PdfObject& page) {
  PdfObject* node = &page;
  for (int i = 0; node && i < kMaxAncestors; ++i) {
    if (node->value && node->value->Get(kMediaBox)) return node;
    node = ParentOf(source, *node);
  }
  return nullptr;
}

// Reads the page's own entry only; for an inherited box, pass the node FindMediaBoxOwner returns.
void MediaBox(PDFInput& source, PdfObject& page, float box[4]) {
  ReadBox(source, page.value ? page.value->Get(kMediaBox) : nullptr, box);
}

void SetMediaBox(PdfObject& page, const float box[4]) {
  if (!page.value || !page.value->IsDictionary()) return;
  PdfValue* existing = page.value->Get(kMediaBox);
  if (existing && existing->IsArray()) {
    if (existing->ElementCount() != 4) DiagPrintf("MediaBox: 4 values expected\n");
    int i = 0;
    for (PdfValue* e = existing->FirstElement(); e && i < 4; e = e->NextSibling(), ++i) {
      std::unique_ptr<PdfValue> n = BoxNumber(box[i]);
      e->kind = n->kind;
      e->number = n->number;
      e->text = n->text;
    }
    return;
  }
  // An entry held by reference is replaced by a direct array, so the object it refers to, which
  // other pages may share, keeps its values.
  std::unique_ptr<PdfValue> array = PdfValue::MakeArray();
  for (int i = 0; i < 4; ++i) array->AppendElement(BoxNumber(box[i]));
  page.value->SetEntry(kMediaBox, std::move(array));
}

// Each node is asked for /CropBox before its media box, so a page's own media box ends the search
// before a parent's /CropBox is seen.
void CropBox(PDFInput& source, PdfObject& page, float box[4]) {
  for (int i = 0; i < 4; ++i) box[i] = 0;
  PdfObject* node = &page;
  for (int i = 0; node && i < kMaxAncestors; ++i) {
    PdfValue* found = node->value ? node->value->Get("/CropBox") : nullptr;
    if (!found && node->value) found = node->value->Get(kMediaBox);
    if (found) {
      ReadBox(source, found, box);
      return;
    }
    node = ParentOf(source, *node);
  }
}

bool CountOf(PDFInput& source, PdfObject& node, int* count) {
  PdfValue* value = node.value ? node.value->Get(kCount) : nullptr;
  if (value && value->kind == ValueKind::Reference) {
    if (PdfValue* held = source.Resolve(value)) {
      // SetEntry replaces the reference, so value is read again rather than used after it.
      node.value->SetEntry(kCount, held->Clone());
      value = node.value->Get(kCount);
    }
  }
  if (!value || value->kind != ValueKind::Integer) return false;
  if (count) *count = value->number;
  return true;
}

// Here kid is the object number to drop from the node's /Kids, 0 for none. Removing the last page
// of a node whose parent counts 5 empties that node, so the parent drops it and counts 4; further
// up only the counts change.
void RemoveFromCount(PdfObject* node, int kid, int count) {
  for (int steps = 0; node && steps < kMaxAncestors; ++steps) {
    PdfValue* dict = node->value.get();
    if (!dict) return;
    PdfValue* countValue = dict->Get(kCount);
    if (count > 0 && countValue && countValue->kind == ValueKind::Integer && countValue->number > 0)
      countValue->number -= count;
    PdfValue* kids = dict->Get(kKids);
    if (kid && kids && kids->IsArray()) kids->RemoveReference(kid);
    // A node has lost its last page when it lists no kids any more: a
    // damaged count may reach zero while pages remain below, or never.
    int now = countValue && countValue->kind == ValueKind::Integer ? countValue->number : 1;
    if (kids && kids->IsArray()) now = kids->FirstElement() ? 1 : 0;
    if (now != 0) {
      // With no pages to subtract, a node that still has kids leaves nothing to change above it.
      if (count == 0 || !node->parent) return;
      node = node->parent;
      kid = 0;
    } else {
      if (!node->parent) {
        DiagPrintf("top /Pages to be removed\n");
        return;
      }
      kid = node->objNum;
      node = node->parent;
    }
  }
}
