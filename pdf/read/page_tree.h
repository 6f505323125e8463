// The page tree of one input as every reader of it takes it: which nodes
// are pages, which kids a node lists, and the pages in the order a reader
// meets them. A damaged tree is read the way viewers read it: a kid
// without /Type that lists no kids is a page, a node or page met a second
// time (a loop, a shared subtree, a kid listed twice) is taken once, and a
// tree deeper than any real one is cut off.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class PdfObject;
class PdfValue;

class PageTree {
 public:
  // Deeper than any tree a producer writes; keeps a hostile one from
  // recursing without end.
  static constexpr int kMaxDepth = 256;

  // The holder of object `number`: one the document keeps, or one read into
  // `temporary`, which then owns it; null when it cannot be read.
  using NodeReader = std::function<PdfObject*(int number, std::unique_ptr<PdfObject>& temporary)>;

  // --- the rules, shared with the walk that copies the tree ---
  // A page: typed as one, or neither typed as a node nor listing kids (a
  // stream never is one; it would be written as a page with its data).
  static bool IsLeaf(const PdfObject& node);
  // A node whose kids are walked: typed /Pages, or listing kids without
  // being typed a page.
  static bool IsNode(const PdfObject& node);
  // A node that lists kids, or may (an indirect /Kids).
  static bool HasKids(const PdfValue& dict);
  // The object numbers a node's /Kids lists, in order, each once and never
  // the node itself: the array given directly or by reference, else the one
  // kid a reference names.
  static std::vector<int> KidNumbers(const PdfObject& node, const NodeReader& read);

  // Lists the pages below `root` (which may itself be a page).
  void Read(int root, const NodeReader& read);
  bool read() const { return m_read; }
  void Clear();

  int count() const { return static_cast<int>(m_pages.size()); }
  // The pages' object numbers, in reading order.
  const std::vector<int>& pages() const { return m_pages; }
  // The object number of the page at `index` (from 0); 0 when none.
  int NumberAt(int index) const;
  // The index of page `number`; -1 when it is none of the tree's pages.
  int IndexOf(int number) const;
  // The node that listed node or page `number`; 0 for the root or an
  // unknown one.
  int ParentOf(int number) const;

 private:
  void Visit(int number, int parent, int depth, const NodeReader& read);

  bool m_read = false;
  std::vector<int> m_pages;
  // Every node and page met, with the node that listed it.
  std::unordered_map<int, int> m_parents;
  std::unordered_map<int, int> m_indices;
};
