// Copies the object graph reachable from an object that has just been
// written: every referenced object not yet copied is written once, under the
// number its reference translates to, without climbing back into the page
// tree, without following the pages that link destinations name, and
// following /Next chains iteratively instead of recursing once per link.
#pragma once

#include <memory>

#include "pdf/read/pdf_object.h"
#include "pdf/write/value_visitor.h"

class PDFInput;
class PdfFile;
class PdfObject;
class PdfValue;

class ObjectCopier : public ValueVisitor {
 public:
  // Objects deeper than this are not followed; it also keeps the walk's
  // recursion within the stack.
  static constexpr int kMaxDepth = 2000;

  ObjectCopier(PDFInput* source, PdfFile* output, bool fetchMode);
  void CopyFrom(PdfObject* holder);
  bool VisitReference(int key, PdfValue* value) override;
  bool VisitDict(PdfDict* dict) override;
  virtual bool AcceptObject(PdfObject& /*holder*/) { return true; }

 protected:
  PDFInput* m_source;
  PdfFile* m_output;
  bool m_fetchMode;
  PdfObject* m_current = nullptr;
  int m_currentKind = kKindOther;
  int m_depth = 0;
  int m_deferredNext = 0;

 private:
  bool Follow(int key, int number, bool chainStep);
  void FollowChain(int next);
};

// A copy of value for the output: every object it refers to is written
// (through the source's copy bookkeeping), and the copy's references are
// output numbers.
std::unique_ptr<PdfValue> CopyValueInto(PDFInput& source, PdfFile& output, const PdfValue& value);
