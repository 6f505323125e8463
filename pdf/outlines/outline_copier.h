// Copies an input's outline tree into the output, fixing each item on the
// way so that its target still works once the input is gone: a go-to
// action that names its page by index gets a reference to that page, and a
// /Dest that names a destination by string gets the explicit destination
// when the input's name lookup gives one. Items that the input gives as
// direct dictionaries become objects of their own, written like the others.
#pragma once

#include "pdf/write/object_copier.h"

class OutlinePruning;

class OutlineCopier : public ObjectCopier {
 public:
  // Copies in direct mode: items are read, written and dropped.
  OutlineCopier(PDFInput* source, PdfOutput* output);

  // Applies the fix-ups to the object about to be written; accepts every
  // object.
  bool AcceptObject(PdfObject& holder) override;
  // Items are rewritten as `pruning` (which must outlive the copy) planned
  // before their own fix-ups; none when null.
  void SetPruning(const OutlinePruning* pruning) { m_pruning = pruning; }

  // Gives each direct item of the level below `parent` (the outline root
  // or an item) an object of its own among the input's program objects, and
  // points the level's /Last and each such item's /Prev and /Parent at
  // objects. Nothing changes when the level's /First and /Last are
  // references.
  static void SeparateChildren(PDFInput& input, PdfObject& parent);

 private:
  void FixGoToAction(PdfValue* action);
  void FixNamedDest(PdfValue& item);

  const OutlinePruning* m_pruning = nullptr;
};
