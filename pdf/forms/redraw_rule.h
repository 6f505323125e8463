// Which inputs ask viewers to draw their fields anew (/NeedAppearances
// true), and what the output's one flag and its widgets become so that each
// input's widgets look as they did in their input.
//
// The output asks for it only when every input that brought fields does.
// Otherwise it does not, and the widgets of the inputs that did ask lose
// their /AP: a viewer draws a widget without one from its value, as it
// drew it in its input, where the appearance given was not used. An input
// without fields has no say.
//
// The output form's /DA is written only when an input's form has one: a
// field that finds none draws no text or mark, as in its input.
#pragma once

#include <unordered_set>

struct FieldLists;
class PdfValue;

class RedrawRule {
 public:
  // An input's /AcroForm: whether it asks for new appearances and has a
  // /DA.
  void NoteForm(int source, bool needAppearances, bool hasAppearance);
  // A field or widget of source was filed.
  void NoteField(int source) { m_withFields.insert(source); }

  bool anyAppearance() const { return m_anyAppearance; }
  // Sets /NeedAppearances in the form's further entries (when the inputs
  // did not all agree) and takes /AP from the widgets that need it.
  void Apply(FieldLists& lists, PdfValue& extra) const;
  void Clear();

 private:
  std::unordered_set<int> m_redrawn;
  std::unordered_set<int> m_withFields;
  bool m_anyAppearance = false;
};
