#include "pdf/forms/form_merge.h"

#include "pdf/forms/acro_form_writer.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

FormMerge::FormMerge(PdfOutput& output)
    : m_output(output),
      m_fonts(output),
      m_extra(PdfValue::MakeDictionary()),
      m_filing(output, m_lists),
      m_merge(output, m_lists) {}

FormMerge::~FormMerge() = default;

void FormMerge::WriteFormResources() {
  m_fonts.WriteFormResources();
}

void FormMerge::FinishSource(PDFInput& source, const PdfValue& form) {
  m_filing.FinishSource(source, form);
  ValueHandle redraw = source.Get(form.Get("/NeedAppearances"), Hold::Transient);
  m_redraw.NoteForm(m_filing.source(), redraw && redraw->text.view() == "true",
                    form.Get("/DA") != nullptr);
}

void FormMerge::WriteForms() {
  WriteFormResources();
  m_filing.Settle();
  m_merge.Run(m_filing.source());
  m_redraw.Apply(m_lists, *m_extra);
  if (m_xfa) m_extra->SetEntry("/XFA", std::move(m_xfa));
  m_lists.WriteAll(m_output);
  if (!m_lists.fields.empty())
    WriteAcroForm(m_output, m_lists.fields, *m_fonts.FormFontNames().dict, *m_extra,
                  m_filing.sigFlags(), m_redraw.anyAppearance());
  Clear();
}

void FormMerge::Clear() {
  m_lists.Clear();
  m_merge.Clear();
  m_filing.Clear();
  m_redraw.Clear();
  m_xfa.reset();
  m_extra = PdfValue::MakeDictionary();
  m_fonts.Clear();
  m_fonts.keepFonts = true;
}
