// The page labels of one input, read from its catalog's /PageLabels number
// tree while the input is open: only the ranges are kept (where each
// starts, its numbering style, prefix and first number), so that the label
// of any page follows from them.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

class PDFInput;
class PdfValue;

// What a viewer shows for one page: the prefix, then the number in the
// style (none when the style is empty).
struct PageLabel {
  std::string style;   // the style name as written, "/D", "/r", ...; empty: no number
  std::string prefix;  // decoded bytes
  int number = 1;

  bool operator==(const PageLabel&) const = default;
};

class InputPageLabels {
 public:
  // Reads the input's label ranges; false when it has none.
  bool Read(PDFInput& input);
  bool labelled() const { return !m_ranges.empty(); }
  // The label of the page at the 0-based index. A page before the first
  // range, like every page of an input without labels, shows its number.
  PageLabel LabelOf(int index) const;

 private:
  struct Range {
    int start = 0;
    PageLabel label;  // the label of the range's first page
  };

  // One pair of the tree: the first page index and its label dictionary.
  void ReadRange(PDFInput& input, const PdfValue& key, const PdfValue& value);

  std::vector<Range> m_ranges;
};
