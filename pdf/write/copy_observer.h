// Seam through which a document-level structure follows the copy of an
// input's pages: it sees every copied object just before and just after it
// is written, and can keep the copy walk out of objects that it copies in a
// step of its own. Without one installed every object is copied as it is.
#pragma once

class PdfObject;
class PDFInput;

class CopyObserver {
 public:
  virtual ~CopyObserver() = default;
  // May change the object about to be written or handed to the form merge.
  virtual void BeforeWrite(PdfObject& holder, PDFInput& source) = 0;
  // Undoes those changes, so that a holder kept in the cache stays as read.
  virtual void AfterWrite(PdfObject& holder, PDFInput& source) = 0;
  // False for an object the copy walk must not enter: the reference to it
  // is kept and translated, the object is not written by the walk.
  virtual bool MayEnter(const PdfObject& holder) const = 0;
};
