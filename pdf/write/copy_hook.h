// Seam through which the layers above follow and steer the copy of an
// input's objects, one interface for every way in: a hook sees each copied
// object just before it is written (and may change it), may take it out of
// the ordinary write (the form merge files fields and fonts so), sees it
// just after (to undo its changes, so that a holder kept in the cache stays
// as read), and can keep the copy walk out of objects that it copies in a
// step of its own. Each step defaults to copying the object as it is.
#pragma once

class PdfObject;
class PDFInput;

class CopyHook {
 public:
  virtual ~CopyHook() = default;

  // May change the object about to be written or diverted.
  virtual void BeforeWrite(PdfObject& /*holder*/, PDFInput& /*source*/) {}
  // True when the hook took the object (filed it as a field, stored it as
  // a font): it is then not written, and no later hook is asked.
  virtual bool Divert(PdfObject& /*holder*/, PDFInput& /*source*/, int /*row*/) { return false; }
  // Undoes what BeforeWrite changed.
  virtual void AfterWrite(PdfObject& /*holder*/, PDFInput& /*source*/) {}
  // Called for a held object that was just written; true when the hook took
  // it as a field (its /Kids are then dropped from the held copy).
  virtual bool AfterHeldWrite(PdfObject& /*holder*/, PDFInput& /*source*/, int /*row*/) {
    return false;
  }
  // False for an object the copy walk must not enter: the reference to it
  // is kept and translated, the object is not written by the walk.
  virtual bool MayEnter(const PdfObject& /*holder*/) const { return true; }
};
