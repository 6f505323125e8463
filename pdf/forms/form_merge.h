// The interactive form of the output: the fields and widgets of every input,
// taken out of the ordinary copy, merged so that each fully qualified name
// stays unique, and written with one /AcroForm when the output is closed.
//
// The parts: FieldLists holds the fields (FieldHolder), FieldFiling files
// them while the inputs are copied, SameNameMerge merges them at close and
// WriteAcroForm writes the form's dictionary; this class runs them in turn.
#pragma once

#include <memory>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/forms/field_filing.h"
#include "pdf/forms/field_holder.h"
#include "pdf/forms/field_lists.h"
#include "pdf/forms/field_tree.h"
#include "pdf/forms/form_fonts.h"
#include "pdf/forms/redraw_rule.h"
#include "pdf/forms/same_name_merge.h"

class PdfOutput;
class PDFInput;

class FormMerge {
 public:
  explicit FormMerge(PdfOutput& output);
  ~FormMerge();
  FormMerge(const FormMerge&) = delete;
  FormMerge& operator=(const FormMerge&) = delete;

  void SetMode(FormsMode mode) { m_filing.SetMode(mode); }
  // Marks the start of the fields of a new input.
  void BeginSource() { m_filing.BeginSource(); }
  // Reads the field tree of the input being copied, once, before its first
  // object is written.
  void PrepareSource(PDFInput& source) { m_filing.PrepareSource(source); }
  // The field or widget `number` of the input being copied, or null when
  // its form does not list it.
  const FieldTree::Node* TreeNode(int number) const { return m_filing.TreeNode(number); }
  // Run once the input's pages are copied, with its /AcroForm: the fields
  // whose widgets lie on no page, and the fields above every field filed,
  // are copied from its field tree; its /SigFlags are kept.
  void FinishSource(PDFInput& source, const PdfValue& form);
  // Files a field or widget of source, read through the given translation
  // row. Fields that share a name with a filed top-level field are merged
  // with it.
  void StoreField(PdfObject& holder, PDFInput& source, int row) {
    m_redraw.NoteField(m_filing.source());
    m_filing.StoreField(holder, source, row);
  }
  // The input's XFA, copied, is written with the form only when that input
  // is the only one: it describes that input's form alone.
  void KeepXfa(std::unique_ptr<PdfValue> xfa) { m_xfa = std::move(xfa); }

  // The stored fonts.
  void WriteFormResources();
  // Fonts, the same-name merge, every field, and /AcroForm (entered in the
  // catalog) when there is a top-level field; then the tables are freed.
  void WriteForms();

  FormFonts& fonts() { return m_fonts; }
  // Further /AcroForm entries (/NeedAppearances, /CO, /DR), a dictionary.
  PdfValue& ExtraEntries() { return *m_extra; }
  // Fonts are copied as they are, never stored.
  void SetKeepFonts(bool keep) { m_fonts.keepFonts = keep; }
  bool keepFonts() const { return m_fonts.keepFonts; }

  const std::vector<std::unique_ptr<FieldHolder>>& fieldList() const { return m_lists.fields; }
  const std::vector<std::unique_ptr<FieldHolder>>& childList() const { return m_lists.children; }

 private:
  void Clear();

  PdfOutput& m_output;
  FormFonts m_fonts;
  std::unique_ptr<PdfValue> m_extra;
  FieldLists m_lists;
  FieldFiling m_filing;
  SameNameMerge m_merge;
  RedrawRule m_redraw;
  std::unique_ptr<PdfValue> m_xfa;
};
