// Copies an input's outline tree into the output, fixing each item on the
// way so that its target still works once the input is gone: a go-to
// action that names its page by index gets a reference to that page, and a
// /Dest that names a destination by string gets the explicit destination
// when the input's name lookup gives one.
#pragma once

#include "pdf/write/object_copier.h"

class OutlineCopier : public ObjectCopier {
 public:
  // Copies in direct mode: items are read, written and dropped.
  OutlineCopier(PDFInput* source, PdfFile* output);

  // Applies the fix-ups to the object about to be written; accepts every
  // object.
  bool AcceptObject(PdfObject& holder) override;

 private:
  void FixGoToAction(PdfValue* action);
  void FixNamedDest(PdfValue& item);
};
