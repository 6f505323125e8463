// The output document of the merge: besides pages and outline it carries
// what the inputs' catalogs bring (extra catalog entries, the form entries
// and the JavaScript name tree), the merged interactive form, and the page
// mode chosen on the command line. At close it writes, in this order, the
// catalog entries' own objects, the form (fonts, fields, /AcroForm), the
// name dictionary, then the page tree and the catalog.
#pragma once

#include <memory>

#include "pdf/annots/named_dest_table.h"
#include "pdf/document/document_metadata.h"
#include "pdf/document/embedded_file_names.h"
#include "pdf/document/optional_content_merge.h"
#include "pdf/document/output_intents.h"
#include "pdf/document/page_label_ranges.h"
#include "pdf/forms/form_merge.h"
#include "pdf/structure/structure_merge.h"
#include "pdf/write/named_dest_register.h"
#include "pdf/write/pdf_output.h"

struct RunSettings;
class CopyHook;
class PDFInput;

class MergeOutput : public PdfOutput, public NamedDestRegister {
 public:
  // The settings are read at close (the page mode may be set by any input's
  // options), so they must outlive the output.
  explicit MergeOutput(const RunSettings& settings);
  ~MergeOutput() override;

  // Fonts are copied as they are instead of being pooled.
  void SetKeepFormFonts(bool keep) { m_forms.SetKeepFonts(keep); }
  // The form hook to install on the next input while its pages are copied.
  std::unique_ptr<CopyHook> NewInputDiverter();
  // Whether the input whose catalog is merged next is the run's only one.
  void SetOnlyInput(bool only) { m_onlyInput = only; }

  // Takes over what of an input's catalog reaches the output; run after the
  // input's pages were copied, while it is still open.
  void MergeCatalog(PDFInput& input, PdfValue* inputCatalog);
  // The structure hook to install on the next input while its pages are copied:
  // it keeps the input's structure keys apart from the other inputs'.
  CopyHook* BeginInputStructure(PDFInput& input);

  // The information dictionary written (direct values; null for none),
  // which the metadata packet must agree with.
  void SetWrittenInfo(std::unique_ptr<PdfValue> info) { m_writtenInfo = std::move(info); }

  void BeforeClose() override;
  void WriteCatalogEntries() override;
  void WritePageTree() override;
  void WriteFormResources() override;
  // The /Dests name tree of the registered named destinations; it enters
  // "/Dests" in NameEntries() so that the name dictionary carries it.
  virtual void WriteNamedDests() { m_namedDests.WriteNamedDests(*this, m_nameEntries.get()); }
  // Named destinations of the inputs whose pages arrived; the first
  // registration of a name wins.
  bool AddNamedDest(const DynString& name, int page, int x, int y, float zoom) override {
    return m_namedDests.AddNamedDest(name, page, x, y, zoom);
  }
  // The name dictionary from NameEntries(), referenced from the catalog's
  // /Names, when it has entries.
  virtual void WriteNameDictionary();

  // Catalog entries taken from the inputs; null before the first merge.
  PdfValue* ExtraCatalogEntries() const { return m_extraCatalog.get(); }
  PdfValue& AcroFormEntries() { return m_forms.ExtraEntries(); }
  PdfValue& NameEntries() { return *m_nameEntries; }
  FormMerge& Forms() { return m_forms; }
  // The labels of the output's pages, recorded as the inputs' pages arrive.
  PageLabelRanges& PageLabels() { return m_pageLabels; }

  // The value copied into this output: every object it refers to is written
  // (through the input's copy bookkeeping), and the copy's references are
  // output numbers.
  std::unique_ptr<PdfValue> CopyFromInput(PDFInput& input, const PdfValue& value);

 private:
  void MergeResources(PDFInput& input, PdfValue* resources);
  void MergeEntries(PDFInput& input, PdfValue& target, const PdfValue& source);

  const RunSettings& m_settings;
  bool m_onlyInput = false;
  std::unique_ptr<PdfValue> m_extraCatalog;
  // Inputs whose catalogs were merged: entries that describe one input stay
  // only while there is one.
  int m_catalogsMerged = 0;
  std::unique_ptr<PdfValue> m_nameEntries;
  FormMerge m_forms;
  NamedDestTable m_namedDests;
  PageLabelRanges m_pageLabels;
  OptionalContentMerge m_layers;
  EmbeddedFileNames m_attachments;
  StructureMerge m_structure;
  DocumentMetadata m_metadata;
  OutputIntents m_intents;
  std::unique_ptr<PdfValue> m_writtenInfo;
};
