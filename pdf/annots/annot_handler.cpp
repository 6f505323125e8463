/*
 * Turns the elements of a page's /Annots array into records, choosing the reader by /Subtype and,
 * for links, by /Dest or the action's /S. The constructor finds the array and sets the cursor;
 * Next moves the cursor past an element before reading it and remembers that element with its
 * predecessor, which RemoveCurrent needs to unlink it from the singly linked list. Pointers into
 * values fetched through Get are used only while a handle holds them.
 */
#include "pdf/annots/annot_handler.h"

#include "base/diag.h"
#include "base/number_format.h"
#include "pdf/read/pdf_file.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace {

// Integers carry their value in number, while an Atom's text is parsed as a real. Null and other
// kinds, an unresolved reference included, count as 0.
float Number(const PdfValue* v) {
  if (!v) return 0.0f;
  if (v->kind == ValueKind::Integer) return static_cast<float>(v->number);
  if (v->kind == ValueKind::Atom) return static_cast<float>(ParseReal(v->text.data()));
  return 0.0f;
}

// References are not followed here: they give an empty string, as null does.
DynString Decoded(const PdfValue* v) {
  DynString out;
  if (v && (v->kind == ValueKind::String || v->kind == ValueKind::Atom))
    DecodeString(v->text.data(), v->text.length(), out);
  return out;
}

// Coordinates stay in file order. A short array such as [10 20 30] is reported and leaves {10, 20,
// 30, 0}; elements after the fourth are ignored.
void ReadRect(const PdfValue* rect, AnnotRecord& record) {
  if (!rect) return;
  const PdfValue* e = rect->FirstElement();
  int i = 0;
  for (; i < 4 && e; ++i, e = e->NextSibling()) record.rect[i] = Number(e);
  if (i < 4) DiagPrintf("illegal annotation rectangle\n");
}

// Only checks the length, and nothing is stored: [0 0] is reported, while a fourth element goes
// unnoticed.
void ReadBorder(const PdfValue* border) {
  if (!border) return;
  int i = 0;
  for (const PdfValue* e = border->FirstElement(); e && i < 3; e = e->NextSibling()) ++i;
  if (i < 3) DiagPrintf("illegal annotation border\n");
}

}  // namespace

// If the page is no dictionary or has no usable array, m_array and m_cursor stay null, so Next
// returns null at once and RemoveCurrent does nothing.
ZRAnnotHandler::ZRAnnotHandler(PdfObject& page, PdfFile& document, bool lookUpPages)
    : m_document(document),
      m_lookUpPages(lookUpPages),
      m_input(document.FileType() == FileKind::Input ? static_cast<PDFInput*>(&document) : nullptr),
      m_page(page.value && page.value->IsDictionary() ? page.value.get() : nullptr) {
  PdfValue* annots = m_page ? m_page->Get(kAnnots) : nullptr;
  if (!annots) return;
  if (annots->kind == ValueKind::Reference) {
    // The member handle holds the array for the whole walk, since m_array and the cursors point
    // into it.
    m_arrayObject = Get(annots, Hold::Keep);
    annots = m_arrayObject.get();
    if (!annots) return;
  }
  if (!annots->IsArray()) {
    DiagPrintf("Array expected for annotations\n");
    return;
  }
  m_array = annots;
  m_cursor = annots->FirstElement();
}

ZRAnnotHandler::~ZRAnnotHandler() = default;

ValueHandle ZRAnnotHandler::Get(PdfValue* value, Hold mode) {
  if (m_input) return m_input->Get(value, mode);
  // A document that is only read keeps no objects: each is read afresh.
  if (!value || value->kind != ValueKind::Reference) return ValueHandle(value);
  // Object numbers run from 1 to ObjectCount() - 1; others give an empty handle.
  if (value->number <= 0 || value->number >= m_document.ObjectCount()) return ValueHandle();
  return ValueHandle(m_document.ReadObject(value->number));
}

std::unique_ptr<AnnotRecord> ZRAnnotHandler::Next() {
  while (m_cursor) {
    PdfValue* element = m_cursor;
    // The format wants references here, but readers take an annotation
    // given directly as well: it is walked (and removed) like the others.
    m_currentObject = element->kind == ValueKind::Reference ? Get(element, Hold::Transient)
                                                            : ValueHandle(element);
    // The old m_beforeCursor must be saved before it is overwritten. With elements A B C, the
    // second pass sets m_beforeCurrent to A, m_current and m_beforeCursor to B and m_cursor to C,
    // so B can be removed without disturbing the cursor.
    m_beforeCurrent = m_beforeCursor;
    m_current = element;
    m_beforeCursor = element;
    m_cursor = element->NextSibling();
    PdfValue* annot = m_currentObject.get();
    if (!annot || !annot->IsDictionary()) {
      DiagPrintf("annotation dictionary expected\n");
      continue;
    }
    // An annotation that Read rejects is skipped, and the walk goes on with the next element.
    if (std::unique_ptr<AnnotRecord> record = Read(*annot)) return record;
  }
  return nullptr;
}

std::unique_ptr<AnnotRecord> ZRAnnotHandler::Read(PdfValue& annot) {
  auto record = std::make_unique<AnnotRecord>(AnnotKind::Other);
  // The temporary handle lives until the end of the statement, long enough for ReadRect to use the
  // bare pointer.
  ReadRect(Get(annot.Get("/Rect")).get(), *record);
  ReadBorder(Get(annot.Get("/Border")).get());
  const PdfValue* subtype = annot.Get("/Subtype");
  if (!subtype) {
    DiagPrintf("/Subtype key not found\n");
    return nullptr;
  }
  const DynString& name = subtype->text;
  if (name == "/Text") {
    record->kind = AnnotKind::Text;
    record->title = Decoded(annot.Get("/T"));
    record->contents = Decoded(annot.Get("/Contents"));
    return record;
  }
  if (name == "/Widget") {
    record->kind = AnnotKind::Widget;
    PdfValue* field = &annot;
    // Title and value come from the parent when it is a dictionary, one level up only. The handle
    // must stay in scope as long as field points into it.
    ValueHandle parent = Get(annot.Get(kParent));
    if (parent.IsDictionary()) field = parent.get();
    record->title = Decoded(field->Get("/T"));
    record->contents = Decoded(field->Get("/V"));
    return record;
  }
  if (name == "/FileAttachment") {
    record->kind = AnnotKind::FileAttachment;
    record->name = Decoded(annot.Get(kName));
    record->contents = Decoded(annot.Get("/Subj"));
    record->title = Decoded(annot.Get("/T"));
    // The record needs its own copy, because the handle ends with this statement.
    if (ValueHandle fs = Get(annot.Get("/FS"))) record->fileSpec = fs->Clone();
    return record;
  }
  if (name == "/Link") return ReadLink(annot, std::move(record));
  record->name = name;
  return record;
}

std::unique_ptr<AnnotRecord> ZRAnnotHandler::ReadLink(PdfValue& annot,
                                                      std::unique_ptr<AnnotRecord> record) {
  record->kind = AnnotKind::DestLink;
  // /Dest takes precedence: when it is present, /A is not looked at, even if /Dest cannot be read.
  if (PdfValue* given = annot.Get(kDest)) {
    ValueHandle held = Get(given);
    PdfValue* dest = held.get();
    if (dest && dest->kind == ValueKind::String) {
      Destination parsed;
      if (parsed.Parse(dest, m_input, true, false)) {
        record->page = parsed.page;
        record->destination = parsed;
      } else {
        record->name = dest->text;
      }
      return record;
    }
    if (dest && dest->IsArray()) {
      const PdfValue* first = dest->FirstElement();
      // The first element names the page, by reference or directly by index; any other kind leaves
      // page at -1. The view follows from the second element on.
      if (first && first->kind == ValueKind::Reference) {
        record->page = m_lookUpPages ? m_document.PageIndexOf(first->number)
                                     : m_document.pages.IndexOf(first->number);
      } else if (first && first->kind == ValueKind::Integer) {
        record->page = first->number;
      }
      ParseViewBox(first ? first->NextSibling() : nullptr, record->box);
      return record;
    }
    DiagPrintf("cannot parse /Dest annotation\n");
    return nullptr;
  }
  ValueHandle held = Get(annot.Get("/A"));
  PdfValue* action = held.get();
  if (!action) {
    // An /A entry that resolves to nothing rejects the link, whereas a link with neither /Dest nor
    // /A is still reported, as "unknown".
    if (annot.Get("/A")) {
      DiagPrintf("no /S key found in action annotation\n");
      return nullptr;
    }
    record->name = DynString("unknown");
    return record;
  }
  std::unique_ptr<AnnotRecord> fromAction = ReadAction(*action);
  if (fromAction) {
    // ReadAction builds a fresh record, so the rectangle read earlier has to be carried over.
    for (int i = 0; i < 4; ++i) fromAction->rect[i] = record->rect[i];
  }
  return fromAction;
}

std::unique_ptr<AnnotRecord> ZRAnnotHandler::ReadAction(PdfValue& action) {
  const PdfValue* s = action.IsDictionary() ? action.Get("/S") : nullptr;
  if (!s) {
    DiagPrintf("no /S key found in action annotation\n");
    return nullptr;
  }
  DynString fileName;
  {
    // /F is either the file name itself or a file specification dictionary with its own /F. The
    // name is decoded into fileName before the handle goes out of scope.
    ValueHandle held = Get(action.Get("/F"));
    PdfValue* f = held.get();
    if (f && f->IsDictionary()) f = f->Get("/F");
    if (f && f->kind == ValueKind::String) fileName = Decoded(f);
  }
  const DynString& type = s->text;
  if (type == "/Launch") {
    auto record = std::make_unique<AnnotRecord>(AnnotKind::LaunchLink);
    record->fileName = std::move(fileName);
    return record;
  }
  if (type == "/URI") {
    auto record = std::make_unique<AnnotRecord>(AnnotKind::UriLink);
    record->name = Decoded(Get(action.Get("/URI")).get());
    return record;
  }
  bool goTo = type == "/GoTo";
  bool remote = type == "/GoToR";
  // Other action types still give a record, so that null is left for actions that cannot be
  // decoded.
  if (!goTo && !remote) {
    auto record = std::make_unique<AnnotRecord>(AnnotKind::DestLink);
    record->name = DynString("unknown");
    return record;
  }
  ValueHandle held = Get(action.Get("/D"));
  PdfValue* d = held.get();
  if (!d) {
    // A remote go-to without /D falls back to page 0 of the other file; a local one has no target
    // and is rejected.
    if (remote) {
      auto record = std::make_unique<AnnotRecord>(AnnotKind::ActionLink);
      record->fileName = std::move(fileName);
      record->remote = true;
      record->destination.page = 0;
      return record;
    }
    DiagPrintf("cannot decode action\n");
    return nullptr;
  }
  if (d->IsArray()) {
    Destination parsed;
    if (!parsed.Parse(d, m_input, false, remote)) {
      DiagPrintf("no valid destination for action GoTo(R).");
      return nullptr;
    }
    auto record = std::make_unique<AnnotRecord>(AnnotKind::GoToLink);
    // Must precede the move of fileName on the next line. Here the file name decides remote, while
    // the named forms below go by the action type.
    record->remote = !fileName.empty();
    record->fileName = std::move(fileName);
    record->destination = parsed;
    return record;
  }
  if (d->kind == ValueKind::String) {
    auto record = std::make_unique<AnnotRecord>(AnnotKind::ActionLink);
    record->remote = remote;
    record->fileName = std::move(fileName);
    record->name = Decoded(d);
    return record;
  }
  if (d->kind == ValueKind::Atom) {
    DynString decoded;
    DecodeName(d->text.data(), d->text.length(), decoded);
    // A name in another file cannot be looked up here and is passed on decoded; a local one is
    // resolved to a destination at once.
    if (remote) {
      auto record = std::make_unique<AnnotRecord>(AnnotKind::ActionLink);
      record->remote = true;
      record->fileName = std::move(fileName);
      record->name = std::move(decoded);
      return record;
    }
    if (!m_input) return nullptr;
    std::unique_ptr<PdfValue> found = m_input->LookupNamedDest(decoded.data());
    Destination parsed;
    if (!parsed.Parse(found.get(), m_input, false, false)) return nullptr;
    auto record = std::make_unique<AnnotRecord>(AnnotKind::GoToLink);
    record->destination = parsed;
    return record;
  }
  DiagPrintf("cannot decode action\n");
  return nullptr;
}

void ZRAnnotHandler::RemoveCurrent() {
  if (!m_page || !m_current || !m_array) return;
  PdfValue* annots = m_page->Get(kAnnots);
  if (!annots) return;
  if (annots->kind == ValueKind::Reference) {
    if (!m_input) {
      DiagPrintf("ZRAnnotHandler - RemoveCurrent can only be applied to files of type PDFInput\n");
      return;
    }
    annots = m_input->Get(annots, Hold::Keep).get();
  }
  // Only the array being walked; anything else was changed behind our back.
  if (annots != m_array) return;
  // The owning pointer to the current element: its predecessor's link, or the array's head for the
  // first element.
  std::unique_ptr<PdfValue>* link = m_beforeCurrent ? &m_beforeCurrent->m_nextEl : &m_array->first;
  if (link->get() != m_current) return;
  // A direct annotation goes with its element.
  m_currentObject = ValueHandle();
  // Ownership is taken out before the link is overwritten, so the rest of the list survives:
  // removing B from A B C makes A own C.
  std::unique_ptr<PdfValue> removed = std::move(*link);
  *link = std::move(removed->m_nextEl);
  if (m_array->number > 0) --m_array->number;
  // The next call to Next must see A, not the removed B, as the predecessor of C. Clearing
  // m_current makes a second removal without a Next do nothing.
  m_beforeCursor = m_beforeCurrent;
  m_current = nullptr;
  removed.reset();
  if (!m_array->first) {
    // A direct array goes with the entry.
    m_array = nullptr;
    // This may destroy the array, which is why m_array is cleared first. The list is empty by now,
    // so m_cursor is already null.
    m_page->dict->RemoveEntry(kAnnots);
  }
}
