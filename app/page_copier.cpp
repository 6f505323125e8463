/*
 * Copies what a page reaches into the output and adjusts link annotations on the way. ObjectCopier
 * does the walk from m_start; AcceptObject passes each object it is offered to FixLink, which
 * edits the value in place before it is written.
 */
#include "app/page_copier.h"

#include <memory>

#include "app/switches.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

// The whole text must match: replacing "a.pdf" leaves "dir/a.pdf" alone.
void ReplaceText(PdfValue* value, const std::string& from, const std::string& to) {
  if (!value || (value->kind != ValueKind::String && value->kind != ValueKind::Atom)) return;
  if (value->text.view() == from) value->text = DynString(std::string_view(to));
}

}  // namespace

PageCopier::PageCopier(PDFInput& source, PdfOutput& output, const RunSettings& settings,
                       PdfObject& start)
    : ObjectCopier(&source, &output, false), m_settings(settings), m_start(&start) {}

void PageCopier::Copy() {
  CopyFrom(m_start);
}

// Holds no object back: the result is true whether or not the value was changed.
bool PageCopier::AcceptObject(PdfObject& holder) {
  FixLink(*m_source, m_settings, holder.value.get());
  return true;
}

void PageCopier::FixLink(PDFInput& source, const RunSettings& settings, PdfValue* value) {
  if (!value || !value->IsDictionary()) return;
  const PdfValue* type = value->Get(kType);
  // An annotation without /Type is left unchanged.
  if (!type || !(type->text == "/Annot")) return;
  // Objects reached through a reference are taken into the holder cache, so
  // that a change made here is what the copy later writes.
  PdfValue* action = source.Resolve(value->Get("/A"));
  if (!action || !action->IsDictionary()) return;

  if (settings.LinkReplaceFrom) {
    const std::string& from = *settings.LinkReplaceFrom;
    // Without a replacement text, a matching target becomes empty.
    const std::string to = settings.LinkReplaceTo ? *settings.LinkReplaceTo : std::string();
    PdfValue* file = source.Resolve(action->Get("/F"));
    // A file specification dictionary keeps the file name in its own /F.
    if (file && file->IsDictionary()) file = source.Resolve(file->Get("/F"));
    ReplaceText(file, from, to);
    const PdfValue* s = action->Get("/S");
    if (s && s->text == "/URI") ReplaceText(source.Resolve(action->Get("/URI")), from, to);
  }

  const PdfValue* d = action->Get("/D");
  // Only name objects are looked up here; arrays and strings stay as they are.
  if (d && d->kind == ValueKind::Atom && !d->text.empty() && d->text[0] == '/') {
    DynString name;
    DecodeName(d->text.data(), d->text.length(), name);
    std::unique_ptr<PdfValue> found = source.LookupNamedDest(name.data());
    // An entry of a destination dictionary may wrap the array in /D.
    if (found && found->IsDictionary()) {
      const PdfValue* inner = found->Get("/D");
      // The inner array belongs to found, so it is cloned before the assignment frees its owner.
      found = inner ? inner->Clone() : nullptr;
    }
    // A name the input does not know stays in /D.
    if (found) action->SetEntry("/D", std::move(found));
  }
}
