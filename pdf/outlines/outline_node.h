// The output's bookmark tree, built while the inputs are merged and written
// once after the last one: a root, one item per input (and per further
// page), or a container under which an input's own outline tree is copied.
//
// Only the root is open, so the root's /Count is the number of its
// children, and every item with children is closed with a negative /Count.
//
// A merge of many inputs makes a bookmark per input, so the tree is kept
// compactly: one small entry per bookmark, in the order they are written
// (the root, then each top-level bookmark followed by its children), with
// the titles in a spill file. Siblings and parents follow from that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "base/dyn_string.h"
#include "base/spill_file.h"

class OutlineRoot;
class PDFInput;
class PdfOutput;

// One bookmark of the tree: a handle into its root, valid while the root
// lives (and the bookmark is not dropped). A default handle names none.
class OutlineItem {
 public:
  OutlineItem() = default;
  explicit operator bool() const { return m_root != nullptr; }

  // Appends a bookmark below this one, titled with the raw bytes `title`,
  // showing `page` (a source number of the current input, translated
  // through row 0, or a tagged output number; 0 for none). Only the newest
  // top-level bookmark takes children; any other gives a null handle.
  OutlineItem AddItem(const DynString& title, int page);

  // Tagged output numbers (0: none) and the /Count to be written.
  int number() const;
  int page() const;
  int32_t count() const;
  int next() const;
  int prev() const;
  // A container's copied first and last items; a bookmark's first and last
  // children.
  int first() const;
  int last() const;
  bool IsContainer() const;
  size_t ChildCount() const;

 private:
  friend class OutlineRoot;
  OutlineItem(OutlineRoot* root, uint32_t index) : m_root(root), m_index(index) {}

  OutlineRoot* m_root = nullptr;
  uint32_t m_index = 0;
};

class OutlineRoot {
 public:
  // Reserves the root's number with CreateOutlines, which enters it in the
  // catalog and asks for the outline to be shown.
  explicit OutlineRoot(PdfOutput* output);
  OutlineRoot(const OutlineRoot&) = delete;
  OutlineRoot& operator=(const OutlineRoot&) = delete;

  // Appends a top-level bookmark (see OutlineItem::AddItem).
  OutlineItem AddItem(const DynString& title, int page);
  // Copies the outline tree of `input` into the output now and appends a
  // top-level bookmark holding it, titled `title`, showing the input's page
  // object `page`. Null, with nothing added, when the input has no usable
  // outline.
  OutlineItem AddInputOutlines(PDFInput& input, const DynString& title, int page);

  // Top-level bookmarks.
  size_t ChildCount() const { return m_topLevel.size(); }
  OutlineItem Child(size_t k) { return OutlineItem(this, m_topLevel[k]); }
  // Takes out the top-level bookmarks after the first `keep`, with their
  // children, as if they had never been added.
  void DropChildrenSince(size_t keep);

  // Writes the root, then every bookmark in order; a bookmark that cannot
  // be begun is left out together with its children (the error stays on
  // the output).
  void Write();

  PdfOutput* Output() const { return output; }

  PdfOutput* output;
  int number = 0;     // tagged output number
  int32_t count = 0;  // top-level bookmarks

 private:
  friend class OutlineItem;

  static constexpr uint32_t kTopLevel = UINT32_MAX;
  struct Entry {
    int number;            // tagged
    int page;              // tagged, 0 = no destination
    int32_t count;         // written as /Count
    uint32_t titleLength;  // bytes in the title spill
    // Top-level: its place among the top-level bookmarks; a child: the
    // index of its parent's entry.
    uint32_t link;
    bool topLevel;
  };
  // What a container adds: the copied items and the row they came through.
  struct Container {
    int first = 0;
    int last = 0;
    int row = 0;
  };

  OutlineItem Append(uint32_t parent, const DynString& title, int number, int page);
  static void AddClamped(int32_t& count, int64_t n);
  bool WriteEntry(uint32_t index, const DynString& title, int parentNumber);
  // Index of the next top-level entry after `index`'s subtree, or the
  // number of entries.
  uint32_t SubtreeEnd(uint32_t index) const;

  std::deque<Entry> m_entries;
  std::deque<uint32_t> m_topLevel;  // entry index of each top-level bookmark
  std::unordered_map<uint32_t, Container> m_containers;
  SpillFile m_titles;
};
