/*
 * Flattens an input's page label tree into a list of ranges sorted by first page, then answers
 * label queries by binary search in that list. Read has to come first, with the input open;
 * LabelOf needs only the list and works after the input is closed. Each Read starts from an empty
 * list, so one object can serve several inputs in turn.
 */
#include "pdf/document/input_page_labels.h"

#include <algorithm>
#include <memory>

#include "base/dyn_string.h"
#include "pdf/document/resolved_value.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

bool InputPageLabels::Read(PDFInput& input) {
  m_ranges.clear();
  const PdfValue* entry = input.catalog ? input.catalog->Get("/PageLabels") : nullptr;
  if (!entry) return false;
  std::unordered_set<int> seen;
  ReadNode(input, *entry, 0, seen);
  // A tree keeps its keys in order; a damaged one is put in order here, the
  // first of equal keys winning.
  std::stable_sort(m_ranges.begin(), m_ranges.end(),
                   [](const Range& a, const Range& b) { return a.start < b.start; });
  m_ranges.erase(std::unique(m_ranges.begin(), m_ranges.end(),
                             [](const Range& a, const Range& b) { return a.start == b.start; }),
                 m_ranges.end());
  return labelled();
}

void InputPageLabels::ReadNode(PDFInput& input, const PdfValue& node, int nesting,
                               std::unordered_set<int>& seen) {
  if (nesting > kMaxNesting) return;
  // A referenced node is read once, so a tree that points back into itself ends.
  if (node.kind == ValueKind::Reference && !seen.insert(node.number).second) return;
  ResolvedValue dict(input, &node);
  if (!dict.IsDictionary()) return;
  if (ResolvedValue nums(input, dict->Get("/Nums")); nums.IsArray()) ReadNums(input, *nums.get());
  ResolvedValue kids(input, dict->Get(kKids));
  if (!kids.IsArray()) return;
  for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
    ReadNode(input, *kid, nesting + 1, seen);
}

void InputPageLabels::ReadNums(PDFInput& input, const PdfValue& nums) {
  for (const PdfValue* key = nums.FirstElement(); key && key->NextSibling();
       key = key->NextSibling()->NextSibling()) {
    // A bad key or a value that is no dictionary skips just its own pair; the loop still advances
    // by two.
    if (key->kind != ValueKind::Integer || key->number < 0) continue;
    ResolvedValue dict(input, key->NextSibling());
    if (!dict.IsDictionary()) continue;
    Range range;
    range.start = key->number;
    // A bare "/" is not taken as a style, so such a range shows its prefix alone.
    if (ResolvedValue style(input, dict->Get("/S")); style && style->kind == ValueKind::Atom &&
                                                     style->text.length() > 1 &&
                                                     style->text[0] == '/')
      range.label.style = std::string(style->text.view());
    if (ResolvedValue prefix(input, dict->Get("/P")); prefix && prefix->kind == ValueKind::String) {
      DynString bytes;
      DecodeString(prefix->text.data(), prefix->text.length(), bytes);
      range.label.prefix = std::string(bytes.view());
    }
    // A first number below 1 or of another kind is ignored and numbering starts at the default 1.
    if (ResolvedValue start(input, dict->Get("/St"));
        start && start->kind == ValueKind::Integer && start->number >= 1)
      range.label.number = start->number;
    m_ranges.push_back(std::move(range));
  }
}

PageLabel InputPageLabels::LabelOf(int index) const {
  // Finds the first range that starts after index; the one before it covers the page. With ranges
  // starting at 0 and 4, index 6 falls in the second, and if that begins with number 1 the page
  // gets 1 + (6 - 4) = 3.
  auto after = std::upper_bound(m_ranges.begin(), m_ranges.end(), index,
                                [](int i, const Range& range) { return i < range.start; });
  if (after == m_ranges.begin()) return PageLabel{"/D", std::string(), index + 1};
  const Range& range = *(after - 1);
  PageLabel label = range.label;
  if (!label.style.empty()) {
    // Added in 64 bits, because a large first number plus the offset can exceed an int; the result
    // stops at the largest int.
    const long long number = static_cast<long long>(label.number) + (index - range.start);
    label.number = number > 2147483647 ? 2147483647 : static_cast<int>(number);
  }
  return label;
}
