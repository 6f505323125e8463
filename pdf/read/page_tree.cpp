/*
 * Flattens a document's page tree into a list of page object numbers, with maps from number to
 * index and to parent. Read drops the old result, lets Visit walk depth first from the root, then
 * numbers the pages found. Objects come only through the caller's reader, and a lookup before Read
 * finds nothing.
 */
#include "pdf/read/page_tree.h"

#include <unordered_set>

#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

// node.value is dereferenced unless the type code decides alone, so callers check it first, as
// Visit does.
bool PageTree::IsLeaf(const PdfObject& node) {
  return node.typeCode == kKindPage || (node.typeCode != kKindPages && !node.value->Get(kKids) &&
                                        !node.value->Get(kType) && !node.value->HasStream());
}

bool PageTree::IsNode(const PdfObject& node) {
  return node.typeCode == kKindPages || (node.typeCode != kKindPage && node.value->Get(kKids));
}

bool PageTree::HasKids(const PdfValue& dict) {
  const PdfValue* kids = dict.Get(kKids);
  return kids && (kids->kind == ValueKind::Reference || (kids->IsArray() && kids->FirstElement()));
}

std::vector<int> PageTree::KidNumbers(const PdfObject& node, const NodeReader& read) {
  std::vector<int> numbers;
  const PdfValue* kids = node.value ? node.value->Get(kKids) : nullptr;
  if (!kids) return numbers;
  std::unique_ptr<PdfObject> temporary;
  if (kids->kind == ValueKind::Reference) {
    // `temporary` may own the array, so it has to outlive the loop over the kids below.
    const PdfObject* array = read(kids->number, temporary);
    if (array && array->value && array->value->IsArray()) kids = array->value.get();
  }
  std::unordered_set<int> seen;
  auto keep = [&](const PdfValue* kid) {
    // In node 5, kids 7, 5, 7, 9 give 7, 9.
    if (kid->kind == ValueKind::Reference && kid->number != node.objNum &&
        seen.insert(kid->number).second)
      numbers.push_back(kid->number);
  };
  if (kids->IsArray()) {
    for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling()) keep(kid);
  } else {
    keep(kids);
  }
  return numbers;
}

void PageTree::Clear() {
  m_read = false;
  std::vector<int>().swap(m_pages);
  std::unordered_map<int, int>().swap(m_parents);
  std::unordered_map<int, int>().swap(m_indices);
}

void PageTree::Read(int root, const NodeReader& read) {
  Clear();
  // Set even when the root is 0 or unreadable, so PdfFile::Tree does not repeat a walk that found
  // nothing.
  m_read = true;
  if (root > 0) Visit(root, 0, 0, read);
  m_indices.reserve(m_pages.size());
  for (size_t i = 0; i < m_pages.size(); ++i) m_indices.emplace(m_pages[i], static_cast<int>(i));
}

void PageTree::Visit(int number, int parent, int depth, const NodeReader& read) {
  if (depth >= kMaxDepth || m_parents.count(number)) return;
  std::unique_ptr<PdfObject> temporary;
  const PdfObject* node = read(number, temporary);
  if (!node || !node->value || !node->value->IsDictionary()) return;
  if (IsNode(*node)) {
    // m_parents doubles as the visited set: recording the node before its kids ends a loop back to
    // it.
    m_parents.emplace(number, parent);
    // Read before the walk goes down: `temporary` may be reused below.
    std::vector<int> kids = KidNumbers(*node, read);
    // Frees the holder before descending, so a deep tree does not keep one per level; `node` may
    // dangle from here on.
    temporary.reset();
    for (int kid : kids) Visit(kid, number, depth + 1, read);
    return;
  }
  if (!IsLeaf(*node)) return;
  m_parents.emplace(number, parent);
  m_pages.push_back(number);
}

int PageTree::NumberAt(int index) const {
  return index >= 0 && index < count() ? m_pages[static_cast<size_t>(index)] : 0;
}

int PageTree::IndexOf(int number) const {
  auto it = m_indices.find(number);
  return it == m_indices.end() ? -1 : it->second;
}

// Climbing by repeated calls ends at 0, since the root is stored with parent 0.
int PageTree::ParentOf(int number) const {
  auto it = m_parents.find(number);
  return it == m_parents.end() ? 0 : it->second;
}
