// Two-up placement: the pages of a pair drawn side by side on one page, as
// wide as both and as high as the higher one, each showing what a viewer
// shows of it alone. The resources the second page's content names are
// carried into the first page's, renamed after their object numbers so
// that names of the two pages cannot collide, and the second page's
// annotations go with it.
#pragma once

#include <cstdio>
#include <unordered_map>

#include "app/page_placement.h"

class PDFInput;
class PdfObject;
class PdfOutput;

// The pairs of a two-up range, known before its pages are copied, so that
// what leads to a second page (outline items, links met earlier) can be
// sent to the combined page.
class TwoUpPlan {
 public:
  struct Page {
    int partner = 0;
    bool right = false;
    PageView view;
  };

  // Walks the input's page tree as the copy will, from the page numbered
  // `first` (an object number) on, over `count` pages, pairing them in
  // order. Each page's view is turned clockwise by `turn` degrees more.
  void Make(PDFInput& source, int first, int count, int turn);
  bool empty() const { return m_pages.empty(); }
  // The pair page `number` belongs to; null when it is not paired.
  const Page* Find(int number) const;
  // The layout of the pair `page` belongs to.
  TwoUpLayout LayoutOf(const Page& page) const;
  // Whether `right` is planned as the partner of `left`.
  bool Pairs(int left, int right) const;

  template <typename Visit>
  void ForEachPair(Visit visit) const {
    for (const auto& [number, page] : m_pages)
      if (page.right) visit(page.partner, number);
  }

 private:
  std::unordered_map<int, Page> m_pages;
};

// Places `right` beside `left` as `layout` says: left's content and
// right's after it, each set up for its half; right's resources and
// annotations carried into left; both pages' annotations moved to where
// they now lie; left's boxes and rotation made those of the combined page.
// Messages about unusable resources go to err.
void CombineTwoUp(PDFInput& source, PdfOutput& output, PdfObject& left, PdfObject& right,
                  const TwoUpLayout& layout, std::FILE* err);
