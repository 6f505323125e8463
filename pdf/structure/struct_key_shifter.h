// Moves an input's structure keys into the output's key space while its
// pages are copied: every /StructParents (pages, form XObjects) and
// /StructParent (annotations) written is raised by the input's offset, so
// that the keys of different inputs never meet in the output's parent
// tree. It records which keys were written and where each page went, for
// the structure copy that follows, and keeps the copy walk out of the
// structure tree, which that copy writes itself.
#pragma once

#include <unordered_map>
#include <vector>

#include "pdf/structure/key_runs.h"
#include "pdf/write/copy_hook.h"

class PdfValue;

class StructKeyShifter : public CopyHook {
 public:
  // guardTree: keep the copy walk out of structure elements and record
  // where the pages went (for inputs that have a structure tree).
  StructKeyShifter(int offset, bool guardTree) : m_offset(offset), m_guardTree(guardTree) {}

  void BeforeWrite(PdfObject& holder, PDFInput& source) override;
  void AfterWrite(PdfObject& holder, PDFInput& source) override;
  bool MayEnter(const PdfObject& holder) const override;

  int offset() const { return m_offset; }
  // One more than the highest key written; 0 when none was.
  int keyEnd() const { return m_keyEnd; }
  // True when an object carrying the output key was written.
  bool Written(int key) const;
  // Tagged output number of the input page `number`; 0 when the page was
  // not written.
  int OutputPage(int number) const;

 private:
  struct Shifted {
    int slot;
    int original;
  };

  static constexpr int kMaxShifted = 2;

  void Shift(PdfValue& dict, int slot);

  int m_offset;
  bool m_guardTree;
  int m_keyEnd = 0;
  KeyRuns m_written;
  std::unordered_map<int, int> m_pages;
  // The entries raised on the object being written, restored after it.
  Shifted m_shifted[kMaxShifted] = {};
  int m_shiftedCount = 0;
};
