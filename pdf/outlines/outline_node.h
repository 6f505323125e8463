// The output's bookmark tree, built while the inputs are merged and written
// once after the last one: a root, one item per input (and per further
// page), or a container under which an input's own outline tree is copied.
//
// Only the root is open, so the root's /Count is the number of its
// children, and every item with children is closed with a negative /Count.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/dyn_string.h"

class OutlineRoot;
class OutlineItem;
class OutlineContainer;
class PDFInput;
class PdfOutput;

class OutlineNode {
 public:
  OutlineNode(const OutlineNode&) = delete;
  OutlineNode& operator=(const OutlineNode&) = delete;
  // Frees the subtree without recursing once per level.
  virtual ~OutlineNode();

  // Writes this node and its subtree; a node that cannot be begun is left
  // out together with its subtree (the error stays on the output).
  virtual void Write();
  virtual void WriteEntries() = 0;
  virtual void SetNext(int number) = 0;

  // Appends a bookmark titled with the raw bytes `title` that shows `page`
  // (a source number of the current input, translated through row 0, or a
  // tagged output number; 0 for none).
  OutlineItem* AddItem(const DynString& title, int page);
  // Copies the outline tree of `input` into the output now and appends a
  // bookmark holding it, titled `title`, showing the input's page object
  // `page`. Null, with nothing added, when the input has no usable outline.
  OutlineContainer* AddInputOutlines(PDFInput& input, const DynString& title, int page);
  // Open nodes pass the change on to their parent and add it; closed nodes
  // subtract it.
  void AddToCount(int n);

  PdfOutput* Output() const;
  // Bookmarks directly under this node.
  size_t ChildCount() const { return children.size(); }
  // Takes out the bookmarks added under this node after the first `keep`
  // (with their subtrees), as if they had never been added.
  void DropChildrenSince(size_t keep);

  int number = 0;  // tagged output number
  std::vector<std::unique_ptr<OutlineNode>> children;
  int32_t count = 0;
  OutlineNode* parent = nullptr;
  OutlineRoot* root = nullptr;
  bool open = false;

 protected:
  OutlineNode() = default;
  // Chains the item behind the current last child and takes ownership.
  template <class Item>
  Item* Adopt(std::unique_ptr<Item> item);
};

class OutlineRoot : public OutlineNode {
 public:
  // Reserves the root's number with CreateOutlines, which enters it in the
  // catalog and asks for the outline to be shown.
  explicit OutlineRoot(PdfOutput* output);

  void WriteEntries() override;
  void SetNext(int /*number*/) override {}

  PdfOutput* output;
};

class OutlineItem : public OutlineNode {
 public:
  OutlineItem(OutlineNode& parentNode, const DynString& itemTitle, int itemNumber, int itemPage);

  void WriteEntries() override;
  void SetNext(int number) override { next = number; }

  DynString title;  // raw bytes
  int page = 0;     // tagged output number of the page, 0 = no destination
  int next = 0;     // tagged, 0 = none
  int prev = 0;     // tagged, 0 = none
};

// A bookmark whose children are an input's own outline items, already
// written as ordinary copied objects. Its number is the translation of the
// input's outline root, so that the copied top-level items' /Parent
// references name it.
class OutlineContainer : public OutlineItem {
 public:
  OutlineContainer(OutlineNode& parentNode, const DynString& itemTitle, int itemNumber,
                   int itemPage, int row);

  void Write() override;

  int first = 0;      // tagged number of the copied first top-level item
  int last = 0;       // tagged number of the copied last top-level item
  int sourceRow = 0;  // the translation row of the input it was copied from
};
