#include "pdf/write/object_copier.h"

#include <memory>

#include "pdf/read/pdf_file.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

// The key under which the object a /Dest entry refers to is followed: not
// a key slot, so none of the rules for keys apply to it.
constexpr int kDestObject = -2;

struct BorrowScope {
  explicit BorrowScope(PdfFile& file) : m_file(file), m_was(file.reader.borrowStreams) {
    file.reader.borrowStreams = true;
  }
  ~BorrowScope() { m_file.reader.borrowStreams = m_was; }
  BorrowScope(const BorrowScope&) = delete;
  BorrowScope& operator=(const BorrowScope&) = delete;

 private:
  PdfFile& m_file;
  bool m_was;
};

}  // namespace

ObjectCopier::ObjectCopier(PDFInput* source, PdfOutput* output, bool fetchMode)
    : m_source(source), m_output(output), m_fetchMode(fetchMode) {}

void ObjectCopier::CopyFrom(PdfObject* holder) {
  if (!holder) return;
  if (!m_current) {
    m_current = holder;
    m_currentKind = holder->typeCode;
  }
  Visit(holder->value.get(), -1);
}

bool ObjectCopier::VisitReference(int key, PdfValue* value) {
  return Follow(key, value->number, false);
}

// Follows the /Next links met while walking an object one after the other,
// in the frame that reached the chain, so that a chain of any length costs
// no stack and no depth.
void ObjectCopier::FollowChain(int next) {
  while (next) {
    m_deferredNext = 0;
    Follow(-1, next, true);
    next = m_deferredNext;
  }
  m_deferredNext = 0;
}

bool ObjectCopier::Follow(int key, int n, bool chainStep) {
  if (key == kDest) return true;
  if (key == kNext && m_deferredNext == 0 && m_depth > 1) {
    if (m_source->CanCopy(n)) m_deferredNext = n;
    return true;
  }
  if (key == kParent && (!m_followParents || !m_current || m_currentKind == kKindPage)) return true;
  if (m_depth > kMaxDepth || !m_source->CanCopy(n)) return true;
  if (n < m_source->ObjectCount() && m_source->OnHold(n)) return true;

  ValueHandle read;
  {
    // What the copy reads is written and dropped, or held until the input
    // is closed: stream data can stay in the input.
    BorrowScope borrow(*m_source);
    // A copy that does not keep what it reads takes an object the cache
    // does not have afresh even past the index (a damaged file's objects
    // beyond its /Size), which a transient look leaves unread.
    Hold mode = m_fetchMode ? Hold::Keep : m_source->Cached(n) ? Hold::Transient : Hold::Fresh;
    read = m_source->Get(n, mode);
  }
  PdfObject* holder = read.object();
  if (!holder) return false;
  if (holder->typeCode == kKindPages || holder->typeCode == kKindPage || m_source->TakenForPage(n))
    return true;
  if (!m_source->MayEnter(*holder)) return true;
  if (!AcceptObject(*holder)) return false;
  m_source->MarkCopied(n, 1);
  // An annotation is written after what it refers to. So is every object of
  // a compact output: an object can only be written once for several when
  // the objects it refers to already have their final numbers.
  const bool childrenFirst = key == kAnnots || (m_output && m_output->compact());
  if (!childrenFirst && !m_source->WriteCopied(*holder)) return true;

  PdfObject* previous = m_current;
  int previousKind = m_currentKind;
  m_current = holder;
  int own = holder->typeCode;
  m_currentKind = own == kKindOther && previousKind != kKindPage ? previousKind : own;
  int remembered = m_deferredNext;
  m_deferredNext = 0;
  ++m_depth;
  // Inside a destination object the page references are left alone, as in
  // a destination given directly.
  VisitValue(key == kDestObject ? kDest : key, holder->value.get());
  int met = m_deferredNext;
  m_deferredNext = 0;
  m_current = previous;
  m_currentKind = previousKind;
  --m_depth;

  if (childrenFirst) m_source->WriteCopied(*holder);
  read = ValueHandle();
  if (chainStep) {
    // The frame iterating the chain takes the next link from here.
    m_deferredNext = met;
  } else {
    FollowChain(remembered);
    FollowChain(met);
  }
  return true;
}

bool ObjectCopier::VisitDict(PdfDict* dict) {
  bool removed = false;
  if (PdfValue* first = dict->Get(kFirst)) {
    if (!VisitValue(kFirst, first)) {
      dict->RemoveEntry(kFirst);
      removed = true;
    }
  }
  for (int i = 0; i < dict->entryCount();) {
    int slot = 0;
    PdfValue* value = dict->EntryAt(i, nullptr, &slot);
    // A destination given as an object of its own is copied like any
    // object; only the page it names is not followed.
    bool kept = slot == kDest && value->kind == ValueKind::Reference
                    ? VisitReference(kDestObject, value)
                    : slot == kFirst || VisitValue(slot, value);
    if (kept) {
      ++i;
    } else {
      dict->RemoveEntry(slot);
      removed = true;
    }
  }
  return !removed || dict->entryCount() > 0;
}

std::unique_ptr<PdfValue> CopyValueInto(PDFInput& source, PdfOutput& output,
                                        const PdfValue& value) {
  std::unique_ptr<PdfValue> copy = value.Clone();
  ObjectCopier copier(&source, &output, false);
  copier.Visit(copy.get(), -1);
  copy->TranslateReferences(output, source.row);
  return copy;
}
