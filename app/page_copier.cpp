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

// Objects reached through a reference are taken into the holder cache, so
// that a change made here is what the copy later writes.
PdfValue* Fetched(PDFInput& source, PdfValue* value) {
  if (value && value->kind == ValueKind::Reference) {
    PdfObject* held = source.Fetch(value->number);
    return held ? held->value.get() : nullptr;
  }
  return value;
}

void ReplaceText(PdfValue* value, const std::string& from, const std::string& to) {
  if (!value || (value->kind != ValueKind::String && value->kind != ValueKind::Atom)) return;
  if (value->text.view() == from) value->text = DynString(std::string_view(to));
}

}  // namespace

PageCopier::PageCopier(PDFInput& source, PdfOutput& output, const RunSettings& settings,
                       PdfObject& start)
    : m_source(source), m_output(output), m_settings(settings), m_current(&start) {}

void PageCopier::Copy() {
  if (m_current) Visit(m_current->value.get(), -1);
}

bool PageCopier::VisitReference(int key, PdfValue* value) {
  return Follow(key, value->number, false);
}

// /Next links met below the top of the walk are followed one after the
// other in the frame that reached the chain, so a chain of any length costs
// no stack and no depth.
void PageCopier::FollowChain(int next) {
  while (next) {
    m_deferredNext = 0;
    Follow(-1, next, true);
    next = m_deferredNext;
  }
  m_deferredNext = 0;
}

bool PageCopier::Follow(int key, int n, bool chainStep) {
  if (key == kDest) return true;
  if (key == kParent && m_current && m_current->typeCode == kKindPage) return true;
  if (n >= m_source.TotalObjects() || !m_source.CanCopy(n)) return true;
  if (n < m_source.ObjectCount() && m_source.OnHold(n)) return true;
  if (key == kNext && m_deferredNext == 0 && m_depth > 1) {
    m_deferredNext = n;
    return true;
  }
  if (m_depth >= kMaxDepth) return true;

  std::unique_ptr<PdfObject> temporary;
  PdfObject* holder = m_source.Cached(n);
  if (!holder) {
    temporary = m_source.ReadObject(n);
    if (!temporary) return true;
    holder = temporary.get();
  }
  if (holder->typeCode == kKindPages || holder->typeCode == kKindPage) return true;
  m_source.MarkCopied(n, 1);
  FixLink(m_source, m_settings, holder->value.get());
  if (!m_source.WriteCopied(*holder)) return true;

  PdfObject* previous = m_current;
  m_current = holder;
  int remembered = m_deferredNext;
  m_deferredNext = 0;
  ++m_depth;
  VisitValue(-1, holder->value.get());
  --m_depth;
  int met = m_deferredNext;
  m_deferredNext = 0;
  m_current = previous;
  temporary.reset();
  if (chainStep) {
    m_deferredNext = met;
  } else {
    FollowChain(remembered);
    FollowChain(met);
  }
  return true;
}

void PageCopier::FixLink(PDFInput& source, const RunSettings& settings, PdfValue* value) {
  if (!value || !value->IsDictionary()) return;
  const PdfValue* type = value->Get(kType);
  if (!type || !(type->text == "/Annot")) return;
  PdfValue* action = Fetched(source, value->Get("/A"));
  if (!action || !action->IsDictionary()) return;

  if (settings.LinkReplaceFrom) {
    const std::string& from = *settings.LinkReplaceFrom;
    const std::string to = settings.LinkReplaceTo ? *settings.LinkReplaceTo : std::string();
    PdfValue* file = Fetched(source, action->Get("/F"));
    if (file && file->IsDictionary()) file = Fetched(source, file->Get("/F"));
    ReplaceText(file, from, to);
    const PdfValue* s = action->Get("/S");
    if (s && s->text == "/URI") ReplaceText(Fetched(source, action->Get("/URI")), from, to);
  }

  const PdfValue* d = action->Get("/D");
  if (d && d->kind == ValueKind::Atom && !d->text.empty() && d->text[0] == '/') {
    DynString name;
    DecodeName(d->text.data(), d->text.length(), name);
    std::unique_ptr<PdfValue> found = source.LookupNamedDest(name.data());
    // An entry of a destination dictionary may wrap the array in /D.
    if (found && found->IsDictionary()) {
      const PdfValue* inner = found->Get("/D");
      found = inner ? inner->Clone() : nullptr;
    }
    if (found) action->SetEntry("/D", std::move(found));
  }
}
