#include "pdf/forms/field_tree.h"

#include <algorithm>
#include <utility>

#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace {

// Reads the object `number` of source: from the cache, else into temporary.
PdfValue* ReadNode(PDFInput& source, int number, std::unique_ptr<PdfObject>& temporary) {
  if (PdfObject* held = source.Cached(number)) return held->value.get();
  if (number <= 0 || number >= source.ObjectCount()) return nullptr;
  temporary = source.ReadObject(number);
  return temporary ? temporary->value.get() : nullptr;
}

// Pushes the references of a /Kids (or /Fields) array in reverse, so that
// the first kid is taken first.
void PushKids(const PdfValue* kids, int parent, std::vector<std::pair<int, int>>& stack) {
  if (!kids || !kids->IsArray()) return;
  size_t mark = stack.size();
  for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
    if (kid->kind == ValueKind::Reference && kid->number > 0)
      stack.emplace_back(kid->number, parent);
  std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
}

}  // namespace

PdfValue* FieldTree::Resolve(PDFInput& source, PdfValue* value,
                             std::unique_ptr<PdfObject>& temporary) {
  if (!value || value->kind != ValueKind::Reference) return value;
  return ReadNode(source, value->number, temporary);
}

void FieldTree::Clear() {
  std::vector<Node>().swap(m_nodes);
  m_index.clear();
  m_da.reset();
  m_q.reset();
}

const FieldTree::Node* FieldTree::Find(int number) const {
  auto it = m_index.find(number);
  return it == m_index.end() ? nullptr : &m_nodes[it->second];
}

void FieldTree::Read(PDFInput& source) {
  Clear();
  std::unique_ptr<PdfObject> formHolder;
  PdfValue* form =
      source.catalog ? Resolve(source, source.catalog->Get("/AcroForm"), formHolder) : nullptr;
  if (!form || !form->IsDictionary()) return;
  for (auto [key, slot] : {std::pair{"/DA", &m_da}, std::pair{"/Q", &m_q}}) {
    std::unique_ptr<PdfObject> held;
    if (PdfValue* value = Resolve(source, form->Get(key), held);
        value && value->kind != ValueKind::Reference)
      *slot = value->Clone();
  }
  std::unique_ptr<PdfObject> fieldsHolder;
  PdfValue* fields = Resolve(source, form->Get("/Fields"), fieldsHolder);
  std::vector<std::pair<int, int>> stack;
  PushKids(fields, 0, stack);
  while (!stack.empty()) {
    auto [number, parent] = stack.back();
    stack.pop_back();
    // A field listed twice (or a loop in the tree) is taken where it was
    // met first.
    if (m_index.count(number)) continue;
    std::unique_ptr<PdfObject> temporary;
    PdfValue* node = ReadNode(source, number, temporary);
    if (!node || !node->IsDictionary()) continue;
    std::unique_ptr<PdfObject> kidsHolder;
    PdfValue* kids = Resolve(source, node->Get(kKids), kidsHolder);
    const bool hasKids = kids && kids->IsArray();
    m_index.emplace(number, m_nodes.size());
    m_nodes.push_back(Node{number, parent, hasKids});
    if (hasKids) PushKids(kids, number, stack);
  }
}

std::unordered_set<int> FieldTree::AnnotsOfPagesNotCopied(PDFInput& source) {
  std::unordered_set<int> annots;
  std::unordered_set<int> seen;
  std::vector<int> stack;
  if (source.pagesRootNum > 0) stack.push_back(source.pagesRootNum);
  while (!stack.empty()) {
    int number = stack.back();
    stack.pop_back();
    if (!seen.insert(number).second) continue;
    std::unique_ptr<PdfObject> temporary;
    PdfValue* node = ReadNode(source, number, temporary);
    if (!node || !node->IsDictionary()) continue;
    PdfValue* type = node->Get(kType);
    std::unique_ptr<PdfObject> kidsHolder;
    PdfValue* kids = Resolve(source, node->Get(kKids), kidsHolder);
    if (!(type && type->IsName("/Page")) && kids && kids->IsArray()) {
      for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
        if (kid->kind == ValueKind::Reference) stack.push_back(kid->number);
      continue;
    }
    if (source.PageCopied(number)) continue;
    std::unique_ptr<PdfObject> annotsHolder;
    PdfValue* list = Resolve(source, node->Get(kAnnots), annotsHolder);
    if (!list || !list->IsArray()) continue;
    for (const PdfValue* a = list->FirstElement(); a; a = a->NextSibling())
      if (a->kind == ValueKind::Reference) annots.insert(a->number);
  }
  return annots;
}
