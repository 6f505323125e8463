// Seam through which the form merge takes form fields and field fonts out of
// the ordinary copy. The forms layer implements it; without one installed
// every object is written as it is.
#pragma once

class PdfObject;
class PDFInput;

class FormDiverter {
 public:
  virtual ~FormDiverter() = default;
  // Called before a copied object is written. Returns true when the object
  // was taken (filed as a field or stored as a font) and must not be written.
  virtual bool Divert(PdfObject& holder, PDFInput& source, int row) = 0;
  // Called for a held object that was just written; true when the form merge
  // took it as a field (its /Kids are then dropped from the held copy).
  virtual bool Inspect(PdfObject& holder, PDFInput& source, int row) = 0;
};
