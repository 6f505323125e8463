/*
 * Finds an object by number, parses it and checks that the header found there carries that number.
 * The place travels through the input position: the Seek methods move it and the parse starts at
 * m_file.Tell(), so nothing may move the input in between. An object without a file offset is
 * tried in its object stream first, then through an index rebuilt from a scan. ReadObject decrypts
 * what it parses from the file, ReadInto collapses indirect numbers instead, and ResolveObject
 * does neither but puts the input position back.
 */
#include "pdf/read/object_reader.h"

#include "base/byte_stream.h"
#include "base/diag.h"
#include "pdf/read/object_stream.h"
#include "pdf/read/pdf_file.h"
#include "pdf/read/xref_stream.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_parser.h"

namespace {

// Nested object reads (an indirect /Length, collapsed "N 0 R 0 R" runs) are
// bounded so that a file whose objects refer to each other cannot recurse
// without end.
constexpr int kMaxNestedReads = 16;

class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
  ~DepthGuard() { --m_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& m_depth;
};

// Shared by all readers on a thread, so nesting across documents counts too. The limit is tested
// before the count goes up: at 16 one more read starts, at 17 it is refused.
thread_local int t_nestedReads = 0;

}  // namespace

ObjectReader::ObjectReader(PdfFile& file) : m_file(file) {}

ObjectReader::~ObjectReader() = default;

std::unique_ptr<PdfObject> ObjectReader::NewObject(int typeCode, std::unique_ptr<PdfValue> value,
                                                   int objNum, int generation) {
  std::unique_ptr<PdfObject> holder =
      std::make_unique<PdfObject>(typeCode, std::move(value), &m_file);
  holder->objNum = objNum;
  holder->generation = generation;
  // Number and generation are set before this because the decryptor gets only the holder, and
  // PDF's ciphers up to 128-bit AES derive each object's key from both.
  if (m_file.mode == FileMode::Reading && m_file.encryptNum != 0 && holder->value)
    DecryptHolder(*holder);
  return holder;
}

void ObjectReader::DecryptHolder(PdfObject& holder) {
  if (decryptor) decryptor->DecryptObject(holder);
}

bool ObjectReader::SeekObject(int objNum) {
  int64_t offset = m_file.xref.OffsetOf(objNum);
  if (offset <= 0) return false;
  m_file.Seek(offset);
  return true;
}

std::unique_ptr<PdfObject> ObjectReader::ReadObject(int objNum) {
  if (!SeekObject(objNum)) {
    // Made without a value, so NewObject decrypts nothing: PDF encrypts an object stream as a
    // whole, not the strings of its members.
    std::unique_ptr<PdfObject> holder = NewObject(kKindOther, nullptr, 0, 0);
    if (ReadFromObjectStream(objNum, *holder)) return holder;
    if (!SeekLostObject(objNum)) return nullptr;
  }
  for (int attempt = 0;; ++attempt) {
    DocumentSource input(&m_file, m_file.Tell());
    PdfParser parser(&input, ' ', &m_file);
    // A decryptor writes what it decrypts from borrowed data into the value's
    // own buffer.
    parser.borrowStreams = borrowStreams && input.Mapped();
    int found = parser.ParseObject();
    if (found == objNum && objNum != 0) {
      int typeCode = PdfValue::TypeCode(parser.typeName);
      int generation = parser.generation;
      std::unique_ptr<PdfObject> holder =
          NewObject(typeCode, parser.TakeRoot(), objNum, generation);
      holder->offset = m_file.xref.IndexOffset(objNum);
      holder->endPosition = input.Position();
      return holder;
    }
    DiagPrintf("Read failed for id %ld\n", static_cast<long>(objNum));
    DiagPrintf("found %ld\n", static_cast<long>(found));
    // Starts over instead of seeking, since the index now in use may place the object in an object
    // stream and not at an offset.
    if (attempt == 0 && TableMisled(objNum, found)) return ReadObject(objNum);
    if (attempt > 0 || objNum == 0 || !SeekRebuilt(objNum)) return nullptr;
  }
}

bool ObjectReader::TableMisled(int objNum, int found) {
  // TableGivesWay comes last because it can switch the document to the rebuilt index; the cheaper
  // tests must first show that the entry led to another object.
  return objNum > 0 && found > 0 && found != objNum && m_file.xref.IndexOffset(objNum) != 0 &&
         m_file.xref.TableGivesWay();
}

bool ObjectReader::SeekLostObject(int objNum) {
  return m_file.xref.MayHaveLost(objNum) && SeekRebuilt(objNum);
}

bool ObjectReader::SeekRebuilt(int objNum) {
  if (objNum <= 0) return false;
  // Taken before Rebuilt() is called, to compare the two places: if both say 500, parsing there
  // again would fail the same way, so the result is false; if the rebuilt index says 740, the
  // input moves there.
  int64_t tried = m_file.xref.OffsetOf(objNum);
  XrefStream* rebuilt = m_file.xref.Rebuilt();
  int64_t offset = rebuilt ? rebuilt->OffsetOf(objNum) : 0;
  if (offset <= 0 || offset == tried) return false;
  m_file.Seek(offset);
  return true;
}

bool ObjectReader::ReadFromObjectStream(int objNum, PdfObject& holder) {
  XrefStream* index = m_file.xref.Index();
  if (!index) return false;
  ObjectStream* objStm = index->ObjectStreamFor(objNum);
  if (!objStm) return false;
  // A damaged index could name another member; never hand it out under
  // the number that was asked for.
  if (objStm->ReadObjectAt(index->IndexInStream(objNum), holder) && holder.objNum == objNum)
    return true;
  // When the rebuilt index is already the one in use, it was asked above and there is no second
  // source.
  XrefStream* rebuilt = m_file.xref.UsingRebuilt() ? nullptr : m_file.xref.Rebuilt();
  ObjectStream* other = rebuilt ? rebuilt->ObjectStreamFor(objNum) : nullptr;
  return other && other != objStm && other->ReadObjectAt(rebuilt->IndexInStream(objNum), holder) &&
         holder.objNum == objNum;
}

// True does not mean that every run was collapsed: past 32 levels, or with too many reads nested,
// the value is left as it stands.
bool ObjectReader::CollapseIndirectNumbers(PdfValue* value, int depth) {
  if (!value) return true;
  if (depth > 32 || t_nestedReads > kMaxNestedReads) return true;
  if (value->IsArray()) {
    // An element that collapses takes the two behind it along.
    int unlink = 0;
    value->RemoveElementsIf([&](PdfValue& a) {
      if (unlink > 0) {
        --unlink;
        return true;
      }
      PdfValue* b = a.NextSibling();
      PdfValue* c = b ? b->NextSibling() : nullptr;
      // In "[7 0 R 0 R]" the parser yields reference 7, integer 0 and atom R. If object 7 holds
      // 12, the reference becomes 12 and the next two calls remove the integer and the atom.
      if (a.kind == ValueKind::Reference && b && b->kind == ValueKind::Integer && c &&
          c->kind == ValueKind::Atom && c->text == "R") {
        DepthGuard guard(t_nestedReads);
        PdfObject target(&m_file);
        if (target.Read(&m_file, a.number) && target.value &&
            target.value->kind == ValueKind::Integer) {
          a.number = target.value->number;
          unlink = 2;
        }
      }
      return false;
    });
  } else if (value->IsDictionary()) {
    for (int i = 0; i < value->dict->entryCount(); ++i) {
      PdfValue* v = value->dict->EntryAt(i);
      if (v && (v->IsArray() || v->IsDictionary()) && !CollapseIndirectNumbers(v, depth + 1))
        return false;
    }
  }
  return true;
}

// A parse under way can call this, hence the saved position. After a last mismatch the value
// parsed is still returned, so the caller must compare foundNum with the number it asked for.
std::unique_ptr<PdfValue> ObjectReader::ResolveObject(int objNum, int* foundNum) {
  if (foundNum) *foundNum = 0;
  ByteStream* stream = m_file.stream.get();
  if (!stream || t_nestedReads > kMaxNestedReads) return nullptr;
  DepthGuard guard(t_nestedReads);
  int64_t saved = stream->Tell();
  std::unique_ptr<PdfValue> result;
  bool seeked = SeekObject(objNum);
  if (!seeked) {
    PdfObject holder(&m_file);
    if (ReadFromObjectStream(objNum, holder)) {
      if (foundNum) *foundNum = holder.objNum;
      result = std::move(holder.value);
    } else {
      seeked = SeekLostObject(objNum);
    }
  }
  for (int attempt = 0; seeked; ++attempt) {
    DocumentSource input(&m_file, m_file.Tell());
    PdfParser parser(&input, ' ', &m_file);
    int found = parser.ParseObject();
    if (foundNum) *foundNum = found;
    result = parser.TakeRoot();
    if (found != objNum && attempt == 0 && TableMisled(objNum, found)) {
      result = ResolveObject(objNum, foundNum);
      // Leaves the loop rather than the method, so that the position saved here is restored below.
      break;
    }
    seeked = found != objNum && attempt == 0 && SeekRebuilt(objNum);
  }
  stream->Seek(saved, 0);
  return result;
}

ReadResult ObjectReader::ReadInto(PdfObject& holder, int number) {
  if (!SeekObject(number)) {
    if (ReadFromObjectStream(number, holder)) return kReadFromObjectStream;
    if (!SeekLostObject(number)) return kNotRead;
  }
  for (int attempt = 0;; ++attempt) {
    DocumentSource input(&m_file, m_file.Tell());
    PdfParser parser(&input, ' ', &m_file);
    int found = parser.ParseObject();
    if (found == number && number != 0) {
      holder.objNum = found;
      holder.generation = parser.generation;
      holder.typeCode = static_cast<uint8_t>(PdfValue::TypeCode(parser.typeName));
      holder.value = parser.TakeRoot();
      holder.offset = m_file.xref.IndexOffset(number);
      holder.endPosition = input.Position();
      holder.file = &m_file;
      // Done only for objects parsed from the file; those from an object stream return earlier,
      // without this step.
      CollapseIndirectNumbers(holder.value.get());
      return kReadFromFile;
    }
    DiagPrintf("Read failed for id %ld\n", static_cast<long>(number));
    DiagPrintf("found %ld\n", static_cast<long>(found));
    if (attempt == 0 && TableMisled(number, found)) return ReadInto(holder, number);
    if (attempt > 0 || number == 0 || !SeekRebuilt(number)) return kNotRead;
  }
}
