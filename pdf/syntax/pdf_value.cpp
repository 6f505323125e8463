/*
 * Builds, copies, edits and frees the nodes of a value tree. A node's kind decides which fields
 * count: number holds an integer, an object number or an array's element count, text holds source
 * text, and first or dict leads to nested values. Array elements hang in a chain of owning
 * m_nextEl links, so code that changes a chain also has to bring the array's number up to date.
 * Stream data sits in a separate body made on demand, either owned or borrowed from the input.
 */
#include "pdf/syntax/pdf_value.h"

#include <cstring>
#include <vector>

#include "base/diag.h"
#include "base/node_pool.h"
#include "base/number_format.h"
#include "pdf/syntax/output_target.h"

void* PdfValue::operator new(size_t size) {
  // A class derived from PdfValue may have another size and then goes to the global heap. The
  // delete below makes the same test, so that a block returns to where it came from.
  if (size != sizeof(PdfValue)) return ::operator new(size);
  return NodePool<sizeof(PdfValue)>::Allocate();
}

void PdfValue::operator delete(void* pointer, size_t size) {
  if (size != sizeof(PdfValue)) {
    ::operator delete(pointer);
    return;
  }
  NodePool<sizeof(PdfValue)>::Release(pointer);
}

void* PdfValue::StreamBody::operator new(size_t size) {
  if (size != sizeof(StreamBody)) return ::operator new(size);
  return NodePool<sizeof(StreamBody), alignof(StreamBody)>::Allocate();
}

void PdfValue::StreamBody::operator delete(void* pointer, size_t size) {
  if (size != sizeof(StreamBody)) {
    ::operator delete(pointer);
    return;
  }
  NodePool<sizeof(StreamBody), alignof(StreamBody)>::Release(pointer);
}

PdfValue::StreamBody& PdfValue::Body() {
  if (!m_stream) m_stream = std::make_unique<StreamBody>();
  return *m_stream;
}

// A node without a body already reports length 0, so none is made for that. While the data is
// borrowed, the length set here is also what StreamSize() returns; for owned data StreamSize()
// follows the buffer instead.
void PdfValue::SetStreamLength(int length) {
  if (length == 0 && !m_stream) return;
  Body().length = length;
}

// Borrowed data is not handed out: the result is then null. The stated length stays behind after
// the bytes have gone.
std::unique_ptr<DynString> PdfValue::TakeOwnedStream() {
  return m_stream ? std::move(m_stream->owned) : nullptr;
}

void PdfValue::SetOwnedStream(std::unique_ptr<DynString> bytes, int length) {
  StreamBody& body = Body();
  body.owned = std::move(bytes);
  body.borrowed = nullptr;
  body.length = length;
}

namespace {

// Stream data does not count, since a stream body holds no values and its destruction cannot
// recurse.
bool OwnsValues(const PdfValue& v) {
  return v.first || v.m_nextEl || v.dict;
}

// Frees a value at once when it owns no other values, or queues it so that
// its owned values are taken apart by the caller's loop instead of by
// recursion.
void Discard(std::unique_ptr<PdfValue> v, std::vector<std::unique_ptr<PdfValue>>& pending) {
  if (v && OwnsValues(*v)) pending.push_back(std::move(v));
}

void DiscardChain(std::unique_ptr<PdfValue> v, std::vector<std::unique_ptr<PdfValue>>& pending) {
  while (v) {
    // The link is cut before the node is discarded. A leaf then dies without pulling its siblings
    // along, and a queued node brings just its own children.
    std::unique_ptr<PdfValue> next = std::move(v->m_nextEl);
    Discard(std::move(v), pending);
    v = std::move(next);
  }
}

// Leaves v owning no other values.
void Dismantle(PdfValue& v, std::vector<std::unique_ptr<PdfValue>>& pending) {
  DiscardChain(std::move(v.first), pending);
  DiscardChain(std::move(v.m_nextEl), pending);
  if (v.dict) {
    // The entries are taken out before the dictionary is destroyed, which would otherwise free
    // them, and whatever they nest, by recursion.
    while (std::unique_ptr<PdfValue> entry = v.dict->TakeLastEntry())
      Discard(std::move(entry), pending);
    v.dict.reset();
  }
}

}  // namespace

PdfValue::PdfValue(const char* source) : text(source) {
  if (source) kind = source[0] == '(' ? ValueKind::String : ValueKind::Atom;
}

PdfValue::PdfValue(double real) : kind(ValueKind::Atom) {
  char buffer[64];
  text = DynString(FormatReal(real, buffer, sizeof buffer));
}

PdfValue::~PdfValue() {
  if (!OwnsValues(*this)) return;
  // Every object read ends here: the work list keeps its room from one tree
  // to the next. Values taken apart own nothing when they are destroyed, so
  // the list is never in use twice; the guard is for safety.
  // Never destroyed: values of static lifetime may be freed after it.
  static thread_local std::vector<std::unique_ptr<PdfValue>>& t_pending =
      *std::make_unique<std::vector<std::unique_ptr<PdfValue>>>().release();
  static thread_local bool t_busy = false;
  std::vector<std::unique_ptr<PdfValue>> local;
  std::vector<std::unique_ptr<PdfValue>>& pending = t_busy ? local : t_pending;
  const bool shared = !t_busy;
  t_busy = true;
  Dismantle(*this, pending);
  // For [[1 2] 3] the first Dismantle queues the inner array and frees 3; the loop then pops the
  // inner array and frees 1 and 2. Stack use therefore does not grow with the depth of the tree.
  while (!pending.empty()) {
    // The node leaves the list before it is taken apart, because Dismantle pushes to the same
    // vector and may move its storage.
    std::unique_ptr<PdfValue> v = std::move(pending.back());
    pending.pop_back();
    Dismantle(*v, pending);
  }
  if (shared) t_busy = false;
}

std::unique_ptr<PdfValue> PdfValue::MakeInteger(int value) {
  auto v = std::make_unique<PdfValue>();
  v->kind = ValueKind::Integer;
  v->number = value;
  return v;
}

std::unique_ptr<PdfValue> PdfValue::MakeReference(int objNum) {
  auto v = std::make_unique<PdfValue>();
  v->kind = ValueKind::Reference;
  v->number = objNum;
  return v;
}

// "Type" and "/Type" both give the text "/Type"; null gives an Atom with empty text.
std::unique_ptr<PdfValue> PdfValue::MakeName(const char* name) {
  auto v = std::make_unique<PdfValue>();
  v->kind = ValueKind::Atom;
  if (name) {
    if (name[0] != '/') v->text.AppendChar('/');
    v->text.Append(name);
  }
  return v;
}

std::unique_ptr<PdfValue> PdfValue::MakeReal(double value) {
  return std::make_unique<PdfValue>(value);
}

std::unique_ptr<PdfValue> PdfValue::MakeArray() {
  auto v = std::make_unique<PdfValue>();
  v->kind = ValueKind::Array;
  return v;
}

std::unique_ptr<PdfValue> PdfValue::MakeDictionary() {
  auto v = std::make_unique<PdfValue>();
  v->kind = ValueKind::Dictionary;
  v->dict = std::make_unique<PdfDict>();
  return v;
}

// The test differs from the constructor's: "true" becomes a String here but an Atom there, and
// null gives String rather than None.
void PdfValue::SetText(const char* newText) {
  text = DynString(newText);
  kind = newText && newText[0] == '/' ? ValueKind::Atom : ValueKind::String;
}

void PdfValue::SetIntegerText(const char* digits) {
  int64_t value = ParseInt64(digits);
  // 2147483647 is left out because it equals kOutOfRange, the mark for "read the text instead". So
  // "2147483646" is stored as a number, while "2147483647" becomes an Atom that keeps its digits.
  if (value >= -2147483647 && value <= 2147483646) {
    number = static_cast<int32_t>(value);
    return;
  }
  text = DynString(digits);
  number = kOutOfRange;
  kind = ValueKind::Atom;
}

std::unique_ptr<PdfValue> PdfValue::Clone() const {
  auto copy = std::make_unique<PdfValue>();
  copy->kind = kind;
  copy->number = number;
  copy->text = text;
  if (m_stream) {
    StreamBody& body = copy->Body();
    body.length = m_stream->length;
    // Borrowed bytes are copied here, so the clone does not depend on the input staying open. The
    // size copied is that of the data, which may differ from the stated length set above.
    if (HasStream()) body.owned = std::make_unique<DynString>(StreamBytes(), StreamSize());
  }
  // tail points at the link to fill next, so adding an element needs no walk. Clone leaves
  // m_nextEl empty, which is why the siblings are linked up here.
  std::unique_ptr<PdfValue>* tail = &copy->first;
  for (const PdfValue* element = first.get(); element; element = element->m_nextEl.get()) {
    *tail = element->Clone();
    tail = &(*tail)->m_nextEl;
  }
  if (dict) {
    copy->dict = std::make_unique<PdfDict>();
    const char* key = nullptr;
    int slot = 0;
    for (int i = 0; PdfValue* value = dict->EntryAt(i, &key, &slot); ++i) {
      // Predefined slots carry over unchanged; any other key is looked up in the copy's own
      // dictionary to get its slot there.
      int target = slot < kPredefinedSlots ? slot : copy->dict->KeySlot(key);
      copy->dict->SaveAttrVal(target, value->Clone());
    }
  }
  return copy;
}

void PdfValue::SetFirstElement(std::unique_ptr<PdfValue> value) {
  if (kind != ValueKind::Array) {
    DiagPrintf("element assignment to non-array\n");
    return;
  }
  first = std::move(value);
  int count = 0;
  for (const PdfValue* p = first.get(); p; p = p->m_nextEl.get()) ++count;
  number = count;
}

void PdfValue::SetNextSibling(std::unique_ptr<PdfValue> value) {
  m_nextEl = std::move(value);
}

void PdfValue::AppendElement(std::unique_ptr<PdfValue> value) {
  if (kind != ValueKind::Array) {
    DiagPrintf("element assignment to non-array\n");
    return;
  }
  if (!value) return;
  int count = 0;
  std::unique_ptr<PdfValue>* slot = &first;
  while (*slot) {
    slot = &(*slot)->m_nextEl;
    ++count;
  }
  *slot = std::move(value);
  // The value may bring siblings of its own, and they count too: a chain of three added to two
  // elements makes 5.
  for (const PdfValue* p = slot->get(); p; p = p->m_nextEl.get()) ++count;
  number = count;
}

bool PdfValue::RemoveReference(int objNum) {
  bool found = false;
  RemoveElementsIf([&](const PdfValue& element) {
    // Once found is set nothing more matches, so later duplicates stay, though the walk goes on to
    // recount the elements.
    if (found || element.kind != ValueKind::Reference || element.number != objNum) return false;
    found = true;
    return true;
  });
  return found;
}

PdfValue* PdfValue::ElementAt(int i) const {
  if (i < 0) return nullptr;
  PdfValue* p = FirstElement();
  for (; p && i > 0; --i) p = p->m_nextEl.get();
  return p;
}

// Kinds other than Atom give number as it is: the object number for a reference, the element count
// for an array.
int32_t PdfValue::AsInt() const {
  return kind == ValueKind::Atom ? ParseInt(text.data()) : number;
}

int64_t PdfValue::AsInt64() const {
  if (kind != ValueKind::Atom && number != kOutOfRange) return number;
  return ParseInt64(text.data());
}

double PdfValue::AsReal() const {
  return kind == ValueKind::Integer ? number : ParseReal(text.data());
}

void PdfValue::ZRStreamValueAllocate(const char* data, int length, const char* filterName) {
  if (kind != ValueKind::Dictionary || !dict) {
    DiagPrintf("ZRStreamValueAllocate: not a dictionary\n");
    return;
  }
  if (!data || length < 0) length = 0;
  // A fresh buffer also copes with data taken from this stream's own bytes.
  auto bytes = std::make_unique<DynString>(data, length);
  // A buffer of the wrong length means the copy failed; the value keeps its old data and entries.
  if (bytes->length() != length) {
    DiagPrintf("new returns NULL\n");
    return;
  }
  SetOwnedStream(std::move(bytes), length);
  StateLength(length);
  if (filterName)
    dict->SaveAttrVal(kFilter, std::make_unique<PdfValue>(filterName));
  else
    dict->RemoveEntry(kFilter);
}

// /Filter stays as it was, so the caller must pass bytes that fit it or change the entry itself.
void PdfValue::AdoptStream(std::unique_ptr<DynString> bytes) {
  if (kind != ValueKind::Dictionary || !dict || !bytes) return;
  // Read before the move below, which leaves bytes null.
  const int length = bytes->length();
  SetOwnedStream(std::move(bytes), length);
  StateLength(length);
}

// Callers have checked that dict exists. An existing /Length node is rewritten in place, so
// pointers to it stay valid; an indirect "12 0 R" turns into a direct integer.
void PdfValue::StateLength(int length) {
  SetStreamLength(length);
  if (PdfValue* held = dict->Get(kLength)) {
    held->kind = ValueKind::Integer;
    held->number = length;
    held->text.Clear();
    held->first.reset();
    held->dict.reset();
    held->DropStream();
  } else {
    dict->SaveAttrVal(kLength, MakeInteger(length));
  }
}

// Having no stream counts as success, and nothing is written.
bool PdfValue::WriteStreamData(ByteSink& file) const {
  if (!HasStream()) return true;
  return file.WriteBytes(StreamBytes(), StreamSize());
}

void PdfValue::BorrowStream(const char* data, int size) {
  StreamBody& body = Body();
  // Owned bytes take precedence in StreamBytes(), so they must go or the borrowed ones would not
  // be seen.
  body.owned.reset();
  body.borrowed = data;
  body.length = size;
}

void PdfValue::OwnStream() {
  if (!m_stream || !m_stream->borrowed) return;
  m_stream->owned = std::make_unique<DynString>(m_stream->borrowed, m_stream->length);
  m_stream->borrowed = nullptr;
}

// The stated length survives, so streamLength() still reports it while StreamSize() becomes 0.
void PdfValue::DropStream() {
  if (!m_stream) return;
  m_stream->owned.reset();
  m_stream->borrowed = nullptr;
}

// Covers this node and what lies beneath it, not its siblings. The recursion goes as deep as the
// values are nested.
void PdfValue::TranslateReferences(ReferenceTranslator& file, int mapIndex) {
  if (kind == ValueKind::Reference) number = file.RefNum(number, mapIndex);
  for (PdfValue* element = first.get(); element; element = element->m_nextEl.get())
    element->TranslateReferences(file, mapIndex);
  if (dict) {
    for (int i = 0; PdfValue* value = dict->EntryAt(i); ++i)
      value->TranslateReferences(file, mapIndex);
  }
}

PdfValue* PdfValue::Get(int slot) const {
  return IsDictionary() ? dict->Get(slot) : nullptr;
}

PdfValue* PdfValue::Get(const char* key) const {
  return IsDictionary() ? dict->Lookup(key) : nullptr;
}

// On a node that is not a dictionary the result is false and the value is destroyed.
bool PdfValue::SetEntry(int slot, std::unique_ptr<PdfValue> value) {
  return IsDictionary() && dict->SaveAttrVal(slot, std::move(value));
}

bool PdfValue::SetEntry(const char* key, std::unique_ptr<PdfValue> value) {
  return IsDictionary() && dict->SaveAttrVal(key, std::move(value));
}

// The comparison includes the leading "/", and a String with the same text does not match.
bool PdfValue::IsName(const char* name) const {
  return kind == ValueKind::Atom && name && text == name;
}

int PdfValue::TypeCode(const char* typeName) {
  if (!typeName) return 4;
  if (std::strcmp(typeName, "/Pages") == 0) return 0;
  if (std::strcmp(typeName, "/Page") == 0) return 1;
  return 4;
}

// The one full walk finds the tail and corrects the count, which Append then just adds to.
ElementAppender::ElementAppender(PdfValue& array) : m_array(array) {
  int count = 0;
  for (PdfValue* p = array.first.get(); p; p = p->m_nextEl.get(), ++count) m_tail = p;
  if (array.kind == ValueKind::Array) array.number = count;
}

bool ElementAppender::Append(std::unique_ptr<PdfValue> value) {
  if (m_array.kind != ValueKind::Array) {
    DiagPrintf("element assignment to non-array\n");
    return false;
  }
  if (!value) return false;
  // Without a tail the array is empty, and the value becomes its head.
  std::unique_ptr<PdfValue>& slot = m_tail ? m_tail->m_nextEl : m_array.first;
  slot = std::move(value);
  int added = 0;
  // Moves the tail to the end of whatever chain came with the value, so that the next Append does
  // not overwrite a link.
  for (PdfValue* p = slot.get(); p; p = p->m_nextEl.get()) {
    m_tail = p;
    ++added;
  }
  m_array.number += added;
  return true;
}
