// One input of the merge: a PDFInput whose page hook imports each page of
// the selected range, adding the input's outline item and the per-page
// items on the way.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/two_up.h"
#include "pdf/document/input_page_labels.h"
#include "pdf/outlines/outline_node.h"
#include "pdf/write/copy_hook.h"
#include "pdf/write/pdf_input.h"

struct RunSettings;
struct DocumentInfo;
class PdfOutput;
class PageLabelRanges;
class WidgetFlattener;

class MergeInput : public PDFInput, private CopyHook {
 public:
  MergeInput(const RunSettings& settings, PdfOutput* target, OutlineRoot* outlineRoot,
             std::string name);
  ~MergeInput() override;

  void OnPageLeaf(PageLeaf& leaf) override;
  // Pages copied one by one (reversed ranges) are turned here, their
  // inherited entries already their own.
  bool AcceptPage(PdfObject& page) override;
  // Two-up partners and pages copied alone count too.
  bool PageCopied(int number) const override { return m_outputIndex.count(number) > 0; }
  const std::string& name() const { return m_name; }

  // Where the import records the information dictionary copies; none when
  // null.
  DocumentInfo* documentInfo = nullptr;
  // Where the label of each page imported is recorded; none when null.
  PageLabelRanges* pageLabels = nullptr;
  // Where "ConvertNames" failures of two-up pages are reported.
  void SetErrorStream(std::FILE* err) { m_err = err; }

  // Ends the page import after the page walk: a two-up page still waiting
  // for its partner is written on its own. Call before the input is closed.
  void FinishPages();
  // Copies one page by index (reversed ranges), remembering where it went.
  bool CopyPageAlone(int page);
  // Registers the input's named destinations whose pages were imported,
  // each with the output page that shows it.
  void RegisterNamedDests(NamedDestRegister* target);

  // Input object number of each page of the range, by n - first; empty
  // when the range has no known end.
  const std::vector<int>& PageMap() const { return m_pageMap; }

  // --forms=flatten: widgets of this input's pages that had no appearance
  // to draw.
  int WidgetsWithoutAppearance() const;

 private:
  // Moves the destinations that lead to a page of a two-up pair to where
  // that page now lies (the first hook on the copy of the input).
  void BeforeWrite(PdfObject& holder, PDFInput& source) override;
  void ImportInput(PdfObject& first);
  void ImportOutline(PdfObject& first);
  DynString OutlineTitle();
  void CopyThreads();
  // Marks input page n copied, writes it, registers it as the next output
  // page and copies what it references.
  void WritePage(PdfObject& page, int n);
  // Adds the input's turn (--rotate) to the page's rotation, inherited or
  // its own, as the page's own /Rotate. A two-up page is not turned so:
  // its turned view is placed on the combined page.
  void TurnPage(PdfObject& page);
  // The output page at index shows the label of input page n.
  void LabelPage(int index, int n);
  void RemoveTextAnnotations(PdfObject& page);
  // --forms=flatten: draws the page's widgets into it, before anything
  // moves or turns the page.
  void FlattenWidgets(PdfObject& page);

  const RunSettings& m_settings;
  PdfOutput* m_output;
  OutlineRoot* m_root;
  std::string m_name;
  OutlineItem m_inputItem;
  bool m_ownOutline = false;
  std::FILE* m_err = stderr;
  std::vector<int> m_pageMap;
  // Two-up: the pairs of the range, and the page waiting for its partner
  // (kept in the holder cache) with the page-tree node above it.
  void PlanTwoUp(PdfObject& first);
  void CombinePending(PdfObject& right);
  TwoUpPlan m_plan;
  PdfObject* m_pending = nullptr;
  PdfObject* m_pendingHead = nullptr;
  int m_pendingNumber = 0;
  // Output page index of each imported input page, by object number; the
  // second page of a two-up pair shares its partner's.
  std::unordered_map<int, int> m_outputIndex;
  InputPageLabels m_labels;
  bool m_labelsRead = false;
  std::unique_ptr<WidgetFlattener> m_flattener;
};
