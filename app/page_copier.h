// Writes an imported page together with every object it reaches, except
// page-tree objects, link destinations and objects already copied or held
// back, fixing up link actions on the way: file targets named by -s are
// rewritten, and go-to actions that name a destination get the explicit
// destination from the input.
#pragma once

#include "pdf/write/object_copier.h"

class PDFInput;
class PdfObject;
class PdfOutput;
class PdfValue;
struct RunSettings;

// The copy walk of the write layer with the link fix-up applied to every
// object just before it is written.
class PageCopier : public ObjectCopier {
 public:
  PageCopier(PDFInput& source, PdfOutput& output, const RunSettings& settings, PdfObject& start);

  // Walks the start object's value; the caller has written the object itself.
  void Copy();
  bool AcceptObject(PdfObject& holder) override;

  // Applies the link fix-up to one value about to be written.
  static void FixLink(PDFInput& source, const RunSettings& settings, PdfValue* value);

 private:
  const RunSettings& m_settings;
  PdfObject* m_start;
};
