/*
 * Takes page labels in rising page order and folds them into ranges, then writes the ranges as a
 * number tree. Add extends the last range when Continues finds that the label follows on, and
 * otherwise opens a new one. m_next is the first page without a label, so the ranges cover all
 * pages before it without gaps.
 */
#include "pdf/document/page_label_ranges.h"

#include "base/dyn_string.h"
#include "pdf/write/pdf_output.h"

bool PageLabelRanges::Continues(const Range& range, int index, const PageLabel& label) const {
  if (range.label.style != label.style || range.label.prefix != label.prefix) return false;
  // Without a style every page of the range shows the prefix alone.
  if (label.style.empty()) return true;
  // A range starting at page 4 with number 1 continues at page 6 only with number 3.
  return static_cast<long long>(range.label.number) + (index - range.start) == label.number;
}

void PageLabelRanges::Add(int index, const PageLabel& label, bool fromLabels) {
  if (index < m_next) return;
  if (fromLabels) m_labelled = true;
  if (index > m_next) {
    // Pages that arrived without a word about their labels.
    const PageLabel gap{"/D", {}, m_next + 1};
    if (m_ranges.empty() || !Continues(m_ranges.back(), m_next, gap))
      m_ranges.push_back(Range{m_next, gap});
  }
  if (m_ranges.empty() || !Continues(m_ranges.back(), index, label))
    m_ranges.push_back(Range{index, label});
  m_next = index + 1;
}

int PageLabelRanges::Write(PdfOutput& output) const {
  if (!m_labelled || m_ranges.empty()) return 0;
  const int number = output.NewObjectNumber();
  if (!output.BeginObject(number, 0)) return 0;
  output.WriteToken("<< /Nums [");
  for (const Range& range : m_ranges) {
    const PageLabel& label = range.label;
    output.WriteInt(range.start);
    output.WriteToken("<<");
    if (!label.style.empty()) {
      output.WriteToken("/S");
      output.WriteToken(label.style);
    }
    if (!label.prefix.empty()) {
      output.WriteToken("/P");
      output.WriteStringBytes(DynString(label.prefix));
    }
    // A missing /St means 1, so only other first numbers are written; without a style there is no
    // number to start.
    if (!label.style.empty() && label.number != 1) {
      output.WriteToken("/St");
      output.WriteInt(label.number);
    }
    output.WriteToken(">>");
  }
  output.WriteToken("] >>");
  output.EndObj();
  return number;
}
