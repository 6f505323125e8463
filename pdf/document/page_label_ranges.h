// The page labels of the output, page by page as the pages arrive, kept as
// the fewest ranges that give them: a page whose label continues the last
// range (same style and prefix, the next number) extends it. At close the
// ranges become the output's /PageLabels number tree, but only when some
// input had labels of its own: an output of unlabelled inputs shows its
// page numbers without one.
#pragma once

#include <vector>

#include "pdf/document/input_page_labels.h"

class PdfOutput;

class PageLabelRanges {
 public:
  // Output page index gets label. fromLabels tells a label an input gave
  // from the page number that stands in for a missing one. Pages left out
  // before index show their page numbers; an index already labelled is
  // ignored.
  void Add(int index, const PageLabel& label, bool fromLabels);
  // The page at index shows its page number.
  void AddPageNumber(int index) { Add(index, PageLabel{"/D", {}, index + 1}, false); }

  bool HasLabels() const { return m_labelled; }
  int rangeCount() const { return static_cast<int>(m_ranges.size()); }
  int pageCount() const { return m_next; }

  // Writes the /PageLabels tree as one object and returns its tagged
  // number; 0 when no input had labels. The tree is a single node however
  // many ranges it holds: readers that take labels at all read that form.
  int Write(PdfOutput& output) const;

 private:
  struct Range {
    int start;
    PageLabel label;  // of the range's first page
  };

  bool Continues(const Range& range, int index, const PageLabel& label) const;

  std::vector<Range> m_ranges;
  int m_next = 0;
  bool m_labelled = false;
};
