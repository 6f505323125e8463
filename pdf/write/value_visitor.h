// Depth-first walk over a value tree. Subclasses override the reference
// step; a visit that yields false removes the element or entry it came from.
#pragma once

class PdfValue;
class PdfDict;

class ValueVisitor {
 public:
  virtual ~ValueVisitor() = default;
  virtual void Visit(PdfValue* value, int key);
  virtual bool VisitValue(int key, PdfValue* value);
  virtual bool VisitReference(int /*key*/, PdfValue* /*value*/) { return true; }
  virtual bool VisitDict(PdfDict* dict);

 protected:
  // Visits the elements of an array, unlinking those whose visit fails;
  // false only when elements were removed and none is left.
  bool VisitArray(int key, PdfValue* array);
  int m_nesting = 0;
};
