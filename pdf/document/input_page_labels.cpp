/*
 * Turns a number tree of page labels into a sorted list of ranges and answers lookups from that
 * list alone. Read walks the tree and passes each pair to ReadRange, which appends a range or
 * skips a pair it cannot use. Sorting and removing duplicates then leaves strictly rising starts,
 * the order that LabelOf needs for its binary search.
 */
#include "pdf/document/input_page_labels.h"

#include <algorithm>
#include <memory>

#include "base/dyn_string.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/sorted_tree_reader.h"

bool InputPageLabels::Read(PDFInput& input) {
  m_ranges.clear();
  const PdfValue* entry = input.catalog ? input.catalog->Get("/PageLabels") : nullptr;
  if (!entry) return false;
  SortedTreeReader tree(input, SortedTreeReader::Kind::Numbers, Hold::Transient);
  tree.ForEach(entry, [&](PdfValue& key, PdfValue& value) {
    ReadRange(input, key, value);
    return true;
  });
  // A tree keeps its keys in order; a damaged one is put in order here, the
  // first of equal keys winning.
  std::stable_sort(m_ranges.begin(), m_ranges.end(),
                   [](const Range& a, const Range& b) { return a.start < b.start; });
  m_ranges.erase(std::unique(m_ranges.begin(), m_ranges.end(),
                             [](const Range& a, const Range& b) { return a.start == b.start; }),
                 m_ranges.end());
  return labelled();
}

void InputPageLabels::ReadRange(PDFInput& input, const PdfValue& key, const PdfValue& value) {
  if (key.kind != ValueKind::Integer || key.number < 0) return;
  ValueHandle dict = input.Get(&value, Hold::Transient);
  if (!dict.IsDictionary()) return;
  Range range;
  range.start = key.number;
  // A lone "/" is no style. Without one the style stays empty and the label shows its prefix only.
  if (ValueHandle style = input.Get(dict->Get("/S"), Hold::Transient);
      style && style->kind == ValueKind::Atom && style->text.length() > 1 && style->text[0] == '/')
    range.label.style = std::string(style->text.view());
  if (ValueHandle prefix = input.Get(dict->Get("/P"), Hold::Transient);
      prefix && prefix->kind == ValueKind::String) {
    DynString bytes;
    DecodeString(prefix->text.data(), prefix->text.length(), bytes);
    range.label.prefix = std::string(bytes.view());
  }
  // A missing or non-integer /St, or one below 1, leaves the default first number of 1.
  if (ValueHandle start = input.Get(dict->Get("/St"), Hold::Transient);
      start && start->kind == ValueKind::Integer && start->number >= 1)
    range.label.number = start->number;
  m_ranges.push_back(std::move(range));
}

PageLabel InputPageLabels::LabelOf(int index) const {
  auto after = std::upper_bound(m_ranges.begin(), m_ranges.end(), index,
                                [](int i, const Range& range) { return i < range.start; });
  // The search finds the first range that starts after the page, so the range before it holds the
  // page. If the first range starts at 3, page index 0 has none and is labelled "1".
  if (after == m_ranges.begin()) return PageLabel{"/D", std::string(), index + 1};
  const Range& range = *(after - 1);
  PageLabel label = range.label;
  if (!label.style.empty()) {
    // A range that starts at index 4 with number 10 gives page index 6 the number 10 + (6 - 4) =
    // 12. The sum is made in 64 bits, so a huge /St is capped instead of overflowing int.
    const long long number = static_cast<long long>(label.number) + (index - range.start);
    label.number = number > 2147483647 ? 2147483647 : static_cast<int>(number);
  }
  return label;
}
