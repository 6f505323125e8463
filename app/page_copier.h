// Writes an imported page together with every object it reaches, except
// page-tree objects, link destinations and objects already copied or held
// back, fixing up link actions on the way: file targets named by -s are
// rewritten, and go-to actions that name a destination get the explicit
// destination from the input.
#pragma once

#include "pdf/write/value_visitor.h"

class PDFInput;
class PdfObject;
class PdfOutput;
class PdfValue;
struct RunSettings;

class PageCopier : public ValueVisitor {
 public:
  // References deeper than this are left unfollowed; it keeps the walk
  // within the stack.
  static constexpr int kMaxDepth = 2000;

  PageCopier(PDFInput& source, PdfOutput& output, const RunSettings& settings, PdfObject& start);

  // Walks the start object's value; the caller has written the object itself.
  void Copy();
  // Never drops a reference.
  bool VisitReference(int key, PdfValue* value) override;

  // Applies the link fix-up to one value about to be written.
  static void FixLink(PDFInput& source, const RunSettings& settings, PdfValue* value);

 private:
  bool Follow(int key, int number, bool chainStep);
  void FollowChain(int next);
  PDFInput& m_source;
  PdfOutput& m_output;
  const RunSettings& m_settings;
  PdfObject* m_current;
  int m_depth = 0;
  int m_deferredNext = 0;
};
