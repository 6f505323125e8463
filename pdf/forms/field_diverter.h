// Takes form fields, widgets and simple fonts out of the ordinary copy of
// one input and hands them to the form merge, and registers the fonts that
// appearance streams use as form resources. One is installed on each input
// while its pages are copied.
#pragma once

#include "pdf/write/copy_hook.h"

class FormMerge;
class PdfValue;

class FieldDiverter : public CopyHook {
 public:
  // Starts a new source in the merge.
  explicit FieldDiverter(FormMerge& merge);

  bool Divert(PdfObject& holder, PDFInput& source, int row) override;
  bool AfterHeldWrite(PdfObject& holder, PDFInput& source, int row) override;

 private:
  void RegisterAppearanceFonts(PdfValue& dict, PDFInput& source, int row);
  void StoreFont(PdfObject& holder, PDFInput& source, int row);

  FormMerge& m_merge;
  // The holder that the last Divert filed as a field.
  const PdfObject* m_lastField = nullptr;
};
