// Whether the output can keep an output intent for the whole document.
//
// Readers that manage colour take a document's single output intent as the
// profile that its ICC-based colours are converted into, for every page.
// Pages from inputs that had another intent, or none, would then show other
// colours than in their input, and the document would describe pages that
// were never prepared for that output. So the first input's intents are
// kept only when every merged input names the same ones; otherwise the
// output has none and each page is drawn in its input's own colours, as a
// reader shows an input without an intent.
//
// Intents are compared by the digests of their profiles' decoded bytes:
// profiles are not held beyond the input that has them.
#pragma once

#include <string>

class PDFInput;
class PdfValue;

class OutputIntents {
 public:
  // Every merged input, in order, with its catalog's /OutputIntents (null
  // when it has none). True when this input's entry is the one to copy: the
  // first input's, while it has intents.
  bool TakeFrom(PDFInput& input, const PdfValue* intents);
  // The identity of an intents entry: empty for none, else the kind of each
  // intent with its profile's digest (or, without an embedded profile, its
  // condition's identifier). False when an entry cannot be read, so that it
  // matches no other.
  static bool Identity(PDFInput& input, const PdfValue* intents, std::string& identity);
  // Whether the first input's intents, if any, hold for every input taken.
  bool Agreed() const { return m_agrees; }

 private:
  std::string m_first;
  int m_inputs = 0;
  bool m_agrees = true;
};
