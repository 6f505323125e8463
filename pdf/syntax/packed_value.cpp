/*
 * Turns a PdfValue tree into a compact byte string and back. Pack walks the tree depth first and
 * writes for each node its kind, a flag byte, its number and then just the parts the flags
 * announce. Reader::Unpack consumes them in the same order, so a change to one side needs the
 * matching change in the other. PackTranslated uses the same walk but renumbers references and
 * swaps entries of the outermost dictionary. Unpacking gives null, not a partial tree, when the
 * data ends early or has bytes left over.
 */
#include "pdf/syntax/packed_value.h"

#include <cstdint>

#include <cstring>

#include "pdf/syntax/output_target.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

enum PackFlags : uint8_t {
  kHasText = 1,
  kHasDict = 2,
  kHasElements = 4,
  kHasStream = 8,
};

// Packing mirrors Clone: parsed trees nest at most a few hundred levels.
constexpr int kMaxDepth = 100000;

// Seven bits go into each byte, lowest group first, and the high bit marks that more follow: 300
// becomes 0xAC 0x02.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void PutBytes(std::string& out, const char* bytes, int n) {
  PutVarint(out, static_cast<uint64_t>(n));
  out.append(bytes, static_cast<size_t>(n));
}

struct Translation {
  ReferenceTranslator* translator = nullptr;
  int row = 0;
  const PackedEntry* replace = nullptr;
  int replaceCount = 0;
};

// A listed entry whose value is null is passed over, so the original stays. Pack asks only for
// keys the dictionary already has, so a replacement never adds a key.
const PdfValue* Replacement(const Translation& t, const char* key) {
  for (int i = 0; i < t.replaceCount; ++i)
    if (key && t.replace[i].value && std::strcmp(key, t.replace[i].key) == 0)
      return t.replace[i].value;
  return nullptr;
}

void Pack(const PdfValue& value, std::string& out, const Translation& t, bool top) {
  uint8_t flags = 0;
  // An empty dictionary or stream still sets its flag and comes back present but empty, while
  // empty text and an empty element list leave no trace beyond the kind.
  if (!value.text.empty()) flags |= kHasText;
  if (value.dict) flags |= kHasDict;
  if (value.first) flags |= kHasElements;
  if (value.streamData) flags |= kHasStream;
  out.push_back(static_cast<char>(value.kind));
  out.push_back(static_cast<char>(flags));
  // Zigzag keeps small negative numbers short.
  int32_t number = value.number;
  if (t.translator && value.kind == ValueKind::Reference)
    number = t.translator->RefNum(number, t.row);
  uint32_t n = static_cast<uint32_t>(number);
  // For example 3 becomes 6 and -3 becomes 5, one byte each; as a plain unsigned 32-bit value -3
  // would take five.
  PutVarint(out, (n << 1) ^ static_cast<uint32_t>(number >> 31));
  if (flags & kHasText) PutBytes(out, value.text.data(), value.text.length());
  if (flags & kHasStream) {
    PutBytes(out, value.streamData->data(), value.streamData->length());
    // Going through uint32_t keeps a negative length at five bytes; sign extension to 64 bits
    // would make it ten.
    PutVarint(out, static_cast<uint32_t>(value.streamLength));
  }
  if (flags & kHasElements) {
    uint64_t count = 0;
    for (const PdfValue* e = value.first.get(); e; e = e->NextSibling()) ++count;
    PutVarint(out, count);
    for (const PdfValue* e = value.first.get(); e; e = e->NextSibling()) Pack(*e, out, t, false);
  }
  if (flags & kHasDict) {
    const PdfDict& dict = *value.dict;
    // Unpack reads exactly this many key and value pairs, so the count has to match what the loop
    // below writes.
    PutVarint(out, static_cast<uint64_t>(dict.entryCount()));
    const char* key = nullptr;
    for (int i = 0; const PdfValue* entry = dict.EntryAt(i, &key); ++i) {
      const char* name = key ? key : "";
      int length = 0;
      while (name[length]) ++length;
      PutBytes(out, name, length);
      const PdfValue* replaced = top ? Replacement(t, key) : nullptr;
      // A replacement is packed with the same translation, so references inside it must carry
      // source numbers too. Passing false confines replacing to the outermost dictionary.
      Pack(replaced ? *replaced : *entry, out, t, false);
    }
  }
}

class Reader {
 public:
  Reader(const char* data, size_t length) : m_at(data), m_end(data + length) {}

  bool AtEnd() const { return m_at == m_end; }

  bool Varint(uint64_t& v) {
    v = 0;
    // Ten groups of seven bits cover 64 bits; a tenth byte that still announces more makes the
    // read fail.
    for (int shift = 0; shift < 64; shift += 7) {
      if (m_at == m_end) return false;
      uint8_t b = static_cast<uint8_t>(*m_at++);
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Byte(uint8_t& b) {
    if (m_at == m_end) return false;
    b = static_cast<uint8_t>(*m_at++);
    return true;
  }
  // A length-prefixed run of bytes, pointing into the packed data.
  bool Bytes(const char*& bytes, int& n) {
    uint64_t length = 0;
    // The length is compared with the bytes left before the pointer moves, and with INT32_MAX
    // because it is handed on as an int.
    if (!Varint(length) || length > static_cast<uint64_t>(m_end - m_at) || length > INT32_MAX)
      return false;
    bytes = m_at;
    n = static_cast<int>(length);
    m_at += length;
    return true;
  }

  std::unique_ptr<PdfValue> Unpack(int depth) {
    uint8_t kind = 0;
    uint8_t flags = 0;
    uint64_t zigzag = 0;
    // String serves as the highest accepted kind, so an enumerator placed after it would be
    // rejected here.
    if (depth > kMaxDepth || !Byte(kind) || !Byte(flags) || !Varint(zigzag) ||
        kind > static_cast<uint8_t>(ValueKind::String))
      return nullptr;
    auto value = std::make_unique<PdfValue>();
    value->kind = static_cast<ValueKind>(kind);
    uint32_t n = static_cast<uint32_t>(zigzag);
    // Undoes the zigzag: 5 gives 2 ^ 0xFFFFFFFF, which is -3, and 6 gives 3 ^ 0, which is 3.
    value->number = static_cast<int32_t>((n >> 1) ^ (~(n & 1) + 1));
    const char* bytes = nullptr;
    int length = 0;
    if (flags & kHasText) {
      if (!Bytes(bytes, length)) return nullptr;
      value->text = DynString(bytes, length);
    }
    if (flags & kHasStream) {
      uint64_t streamLength = 0;
      if (!Bytes(bytes, length) || !Varint(streamLength)) return nullptr;
      value->streamData = std::make_unique<DynString>(bytes, length);
      value->streamLength = static_cast<int32_t>(streamLength);
    }
    if (flags & kHasElements) {
      uint64_t count = 0;
      if (!Varint(count)) return nullptr;
      // tail points at the link to fill next, so children are appended in order without walking
      // the list again.
      std::unique_ptr<PdfValue>* tail = &value->first;
      for (uint64_t i = 0; i < count; ++i) {
        *tail = Unpack(depth + 1);
        if (!*tail) return nullptr;
        tail = &(*tail)->m_nextEl;
      }
    }
    if (flags & kHasDict) {
      uint64_t count = 0;
      if (!Varint(count)) return nullptr;
      value->dict = std::make_unique<PdfDict>();
      for (uint64_t i = 0; i < count; ++i) {
        if (!Bytes(bytes, length)) return nullptr;
        // The packed key has no terminating NUL, which KeySlot needs, hence the copy.
        std::string key(bytes, static_cast<size_t>(length));
        std::unique_ptr<PdfValue> entry = Unpack(depth + 1);
        if (!entry) return nullptr;
        int slot = value->dict->KeySlot(key.c_str());
        // When no slot is given the entry is dropped, but it has been read already, so the reader
        // stays in step.
        if (slot >= 0) value->dict->SaveAttrVal(slot, std::move(entry));
      }
    }
    return value;
  }

 private:
  const char* m_at;
  const char* m_end;
};

}  // namespace

// Appends to out without clearing it. With no translator set, references keep their numbers.
void PackValue(const PdfValue& value, std::string& out) {
  Pack(value, out, Translation{}, false);
}

void PackTranslated(const PdfValue& value, std::string& out, ReferenceTranslator& translator,
                    int row, const PackedEntry* replace, int replaceCount) {
  Translation t;
  t.translator = &translator;
  t.row = row;
  t.replace = replace;
  t.replaceCount = replaceCount;
  Pack(value, out, t, true);
}

std::unique_ptr<PdfValue> UnpackValue(const char* data, size_t length) {
  if (!data) return nullptr;
  Reader reader(data, length);
  std::unique_ptr<PdfValue> value = reader.Unpack(0);
  // The range must hold exactly one value; bytes after it make the whole result null.
  return value && reader.AtEnd() ? std::move(value) : nullptr;
}
