// One input of the merge: a PDFInput whose page hook imports each page of
// the selected range, adding the input's outline item and the per-page
// items on the way.
#pragma once

#include <string>

#include "pdf/write/pdf_input.h"

struct RunSettings;
struct DocumentInfo;
class OutlineRoot;
class OutlineItem;
class PdfOutput;

class MergeInput : public PDFInput {
 public:
  MergeInput(const RunSettings& settings, PdfOutput* output, OutlineRoot* outlineRoot,
             std::string fileName);

  void OnPageLeaf(PdfObject& page) override;
  const std::string& name() const { return m_name; }

  // Where the import records the information dictionary copies; none when
  // null.
  DocumentInfo* documentInfo = nullptr;

 private:
  void ImportInput(PdfObject& firstPage);
  DynString OutlineTitle();

  const RunSettings& m_settings;
  PdfOutput* m_output;
  OutlineRoot* m_root;
  std::string m_name;
  OutlineItem* m_inputItem = nullptr;
  bool m_ownOutline = false;
};
