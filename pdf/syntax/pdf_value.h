// One node of a PDF value tree. Names, reals, booleans, keywords and strings
// keep their source text so that copying an object changes nothing but its
// references; integers and references are numbers so that they can be
// renumbered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/dyn_string.h"
#include "pdf/syntax/pdf_dict.h"

class ReferenceTranslator;
class ByteSink;

enum class ValueKind : uint32_t {
  None = 0,
  Atom = 1,
  Integer = 2,
  Reference = 3,
  Array = 4,
  Dictionary = 5,
  String = 6
};

class PdfValue {
 public:
  // Marks a number that does not fit in 32 bits; the Atom keeps the text.
  static constexpr int32_t kOutOfRange = 2147483647;

  PdfValue() = default;
  // Kind String when the text begins with "(", Atom otherwise (None for null).
  explicit PdfValue(const char* text);
  // The real formatted with at most three decimals; kind Atom.
  explicit PdfValue(double real);
  // Frees element chains and nested values without recursion.
  ~PdfValue();
  PdfValue(const PdfValue&) = delete;
  PdfValue& operator=(const PdfValue&) = delete;

  // Nodes come from a pool (base/node_pool.h): trees are made and freed by
  // the thousand.
  static void* operator new(size_t size);
  static void operator delete(void* pointer, size_t size);

  static std::unique_ptr<PdfValue> MakeInteger(int value);
  static std::unique_ptr<PdfValue> MakeReference(int objNum);
  // The name with its leading "/" (added when missing); text is not encoded.
  static std::unique_ptr<PdfValue> MakeName(const char* name);
  static std::unique_ptr<PdfValue> MakeReal(double value);
  static std::unique_ptr<PdfValue> MakeArray();
  static std::unique_ptr<PdfValue> MakeDictionary();

  // Kind Atom when the text begins with "/", String otherwise.
  void SetText(const char* text);
  // Numbers from -2147483647 to 2147483646 go into `number` (the caller sets
  // Integer or Reference); others keep their text as an Atom.
  void SetIntegerText(const char* text);

  // Deep copy of this node (its siblings are not copied).
  std::unique_ptr<PdfValue> Clone() const;

  PdfValue* FirstElement() const { return kind == ValueKind::Array ? first.get() : nullptr; }
  PdfValue* NextSibling() const { return m_nextEl.get(); }
  // Arrays only: replaces the element chain (the old one is destroyed) and
  // recounts the elements.
  void SetFirstElement(std::unique_ptr<PdfValue> value);
  // Links value behind this node, destroying the chain that followed it.
  void SetNextSibling(std::unique_ptr<PdfValue> value);
  // Walks to the end of the chain; use ElementAppender to build long arrays.
  void AppendElement(std::unique_ptr<PdfValue> value);
  // Arrays only: removes, in one pass from the head, every element for
  // which remove(element) holds; the others keep their order and the count
  // becomes theirs. The predicate sees each element once, in order, while
  // the element still links to the one behind it. Returns how many went.
  template <typename Predicate>
  int RemoveElementsIf(Predicate&& remove);
  // Removes the first element that is a reference to objNum.
  bool RemoveReference(int objNum);
  int ElementCount() const { return kind == ValueKind::Array && number > 0 ? number : 0; }
  PdfValue* ElementAt(int i) const;

  int32_t AsInt() const;
  int64_t AsInt64() const;
  double AsReal() const;

  // Turns a dictionary node into a stream holding a copy of data, with
  // /Length set and /Filter set (or removed for a null filterName).
  void ZRStreamValueAllocate(const char* data, int length, const char* filterName);
  bool HasStream() const { return m_stream && (m_stream->owned || m_stream->borrowed); }
  int streamLast() const { return StreamSize() - 1; }
  const char* StreamBytes() const {
    if (!m_stream) return nullptr;
    return m_stream->owned ? m_stream->owned->data() : m_stream->borrowed;
  }
  int StreamSize() const {
    if (!m_stream) return 0;
    return m_stream->owned ? m_stream->owned->length() : m_stream->borrowed ? m_stream->length : 0;
  }
  // The length the data was read or made with; the data of a stream read
  // from a file may run past it.
  int streamLength() const { return m_stream ? m_stream->length : 0; }
  void SetStreamLength(int length);
  // The data when it is the value's own (not borrowed), else null.
  DynString* ownedStream() const { return m_stream ? m_stream->owned.get() : nullptr; }
  std::unique_ptr<DynString> TakeOwnedStream();
  // bytes become the value's own data and length its stream length; the
  // dictionary is left as it is.
  void SetOwnedStream(std::unique_ptr<DynString> bytes, int length);
  bool WriteStreamData(ByteSink& file) const;
  // Stream data that stays in the input it was read from (the parser's
  // choice for objects that are copied and dropped while the input is
  // open); size bytes at data, which must outlive the value. Taken as a
  // copy by Clone and by OwnStream.
  void BorrowStream(const char* data, int size);
  // Makes borrowed data the value's own, for changes in place.
  void OwnStream();
  // Dictionaries only: bytes replace the data (borrowed or owned), and
  // /Length states their length.
  void AdoptStream(std::unique_ptr<DynString> bytes);
  void DropStream();

  // Replaces every reference number in the tree by file.RefNum(number, mapIndex).
  void TranslateReferences(ReferenceTranslator& file, int mapIndex);

  // Dictionary access; null when this node is not a dictionary.
  PdfValue* Get(int slot) const;
  PdfValue* Get(const char* key) const;
  bool SetEntry(int slot, std::unique_ptr<PdfValue> value);
  bool SetEntry(const char* key, std::unique_ptr<PdfValue> value);

  bool IsName(const char* name) const;
  bool IsArray() const { return kind == ValueKind::Array; }
  bool IsDictionary() const { return kind == ValueKind::Dictionary && dict != nullptr; }

  // 0 for "/Pages", 1 for "/Page", 4 for anything else.
  static int TypeCode(const char* typeName);

  ValueKind kind = ValueKind::None;
  int32_t number = 0;  // integer value, object number or element count
  DynString text;
  std::unique_ptr<PdfDict> dict;
  std::unique_ptr<PdfValue> first;     // first element of an array
  std::unique_ptr<PdfValue> m_nextEl;  // next element of the containing array

 private:
  // What a stream has beside its dictionary. Few values are streams, and
  // a value tree may hold hundreds of thousands of nodes at once: the
  // node carries one pointer for it instead of the fields themselves.
  struct StreamBody {
    static void* operator new(size_t size);
    static void operator delete(void* pointer, size_t size);

    std::unique_ptr<DynString> owned;
    const char* borrowed = nullptr;
    int32_t length = 0;
  };

  StreamBody& Body();
  void StateLength(int length);

  std::unique_ptr<StreamBody> m_stream;
};

template <typename Predicate>
int PdfValue::RemoveElementsIf(Predicate&& remove) {
  if (kind != ValueKind::Array) return 0;
  int removed = 0;
  int kept = 0;
  for (std::unique_ptr<PdfValue>* slot = &first; *slot;) {
    PdfValue& element = **slot;
    if (remove(element)) {
      std::unique_ptr<PdfValue> gone = std::move(*slot);
      *slot = std::move(gone->m_nextEl);
      ++removed;
    } else {
      slot = &element.m_nextEl;
      ++kept;
    }
  }
  number = kept;
  return removed;
}

// Appends to an array in constant time. Valid while nobody else edits the
// array's element chain.
class ElementAppender {
 public:
  explicit ElementAppender(PdfValue& array);
  // false (value destroyed) when the node is not an array.
  bool Append(std::unique_ptr<PdfValue> value);

 private:
  PdfValue& m_array;
  PdfValue* m_tail = nullptr;
};

// The object number a reference names; 0 for anything else or nothing.
inline int ReferenceNumber(const PdfValue* value) {
  return value && value->kind == ValueKind::Reference ? value->number : 0;
}
