/*
 * Gathers what each input said through NoteForm and NoteField; Apply then reduces it to one flag
 * and strips entries, leaving the notes in place until Clear.
 */
#include "pdf/forms/redraw_rule.h"

#include <memory>

#include "pdf/forms/field_lists.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

void RedrawRule::NoteForm(int source, bool needAppearances, bool hasAppearance) {
  // The last call for a source decides: a false takes back an earlier true.
  if (needAppearances)
    m_redrawn.insert(source);
  else
    m_redrawn.erase(source);
  m_anyAppearance = m_anyAppearance || hasAppearance;
}

void RedrawRule::Apply(FieldLists& lists, PdfValue& extra) const {
  if (m_withFields.empty()) return;
  bool all = true;
  bool some = false;
  for (int source : m_withFields) {
    const bool redrawn = m_redrawn.count(source) > 0;
    all = all && redrawn;
    some = some || redrawn;
  }
  // The flag as the inputs' entries left it, when they agree with the rule.
  const PdfValue* given = extra.Get("/NeedAppearances");
  const bool givenTrue = given && given->text.view() == "true";
  // A missing flag counts as false, so none is added when all is false.
  if (givenTrue != all)
    extra.SetEntry("/NeedAppearances", std::make_unique<PdfValue>(all ? "true" : "false"));
  // With input 1 asking and input 2 not, all is false and some is true, so the walk below runs and
  // only input 1's entries lose /AP.
  if (all || !some) return;
  auto strip = [&](FieldHolder& entry) {
    if (!m_redrawn.count(entry.source) || !m_withFields.count(entry.source)) return;
    PdfValue* dict = entry.Dict();
    if (dict && dict->Get("/AP")) entry.RemoveKey("/AP");
  };
  for (const auto& field : lists.fields) {
    lists.store.Trim();
    if (field) strip(*field);
  }
  for (const auto& child : lists.children) {
    if (!child) continue;
    lists.store.Trim();
    if (m_redrawn.count(child->source)) strip(*child);
  }
}

void RedrawRule::Clear() {
  m_redrawn.clear();
  m_withFields.clear();
  m_anyAppearance = false;
}
