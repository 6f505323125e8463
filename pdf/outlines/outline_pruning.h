// The items of an input's outline that a copy of some of its pages leaves
// without a target: an item leading to a page that is not copied goes,
// unless an item below it stays; then it stays and leads where its first
// remaining child leads. The copy streams the items, each written before
// its children are read, so the tree is read once ahead of it (only the
// links, the counts and where each item leads) and the copy rewrites the
// links, counts and targets of the items as they pass.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

class PDFInput;
class PdfObject;
class PdfValue;

class OutlinePruning {
 public:
  // Whether the page at `index` (from 0) of the input's page tree is copied.
  using PageCopied = std::function<bool(int index)>;

  // Reads the tree below `root` (the input's outline dictionary). Nothing
  // changes when every item keeps its target, when a target cannot be told
  // or when an item is given directly instead of as an object.
  void Plan(PDFInput& input, const PdfValue& root, const PageCopied& copied);

  // Whether the copy changes anything.
  bool empty() const { return !m_changed; }
  // Whether no item remains.
  bool AllDropped() const { return m_changed && m_rootFix.first == 0; }

  // Points root's /First and /Last at the remaining items and counts them.
  void ApplyToRoot(PdfValue& root) const;
  // Rewrites the item about to be copied as planned.
  void Apply(PDFInput& input, PdfObject& holder) const;

 private:
  struct Fix {
    bool links = false;  // /Prev and /Next as below
    int first = 0;
    int last = 0;
    int prev = 0;
    int next = 0;
    // /First, /Last and /Count as below; removed with no children left.
    bool count = false;
    int32_t countValue = 0;
    int targetFrom = 0;  // the item whose /Dest and /A it takes, 0: its own
  };
  static void ApplyChildren(PdfValue& item, const Fix& fix);

  bool m_changed = false;
  Fix m_rootFix;
  std::unordered_map<int, Fix> m_fixes;
};
