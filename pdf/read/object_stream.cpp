#include "pdf/read/object_stream.h"

#include <algorithm>

#include "base/diag.h"
#include "base/dyn_string.h"
#include "pdf/filters/decode_status.h"
#include "pdf/filters/flate_filter.h"
#include "pdf/filters/predictor.h"
#include "pdf/filters/stream_decoder.h"
#include "pdf/read/pdf_file.h"
#include "pdf/read/spill_source.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"

namespace {

constexpr int kMaxObjects = PdfFile::kMaxObjects;

// One number of the member table: characters below "!" are skipped, then an
// optional "-" and digits are taken, and the character that ends them is
// consumed. False at the end of the data.
bool ReadTableNumber(const char* data, int length, int& pos, int64_t& out) {
  while (pos < length && static_cast<unsigned char>(data[pos]) < '!') ++pos;
  if (pos >= length) return false;
  bool negative = data[pos] == '-';
  if (negative) ++pos;
  int64_t number = 0;
  while (pos < length && data[pos] >= '0' && data[pos] <= '9') {
    // Saturates: anything this large is out of range anyway.
    if (number < (int64_t{1} << 40)) number = number * 10 + (data[pos] - '0');
    ++pos;
  }
  if (pos < length) ++pos;
  out = negative ? -number : number;
  return true;
}

class BusyGuard {
 public:
  explicit BusyGuard(int& busy) : m_busy(busy) { ++m_busy; }
  ~BusyGuard() { --m_busy; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  int& m_busy;
};

}  // namespace

ObjectStream::ObjectStream(PdfFile* document) : PdfObject(document) {}

ObjectStream::~ObjectStream() = default;

void ObjectStream::Clear() {
  m_count = 0;
  m_first = 0;
  m_memberNum.clear();
  m_memberOffset.clear();
  m_spill.reset();
  m_spillSize = 0;
}

namespace {

bool IsPlainFlate(const PdfValue* filter) {
  if (filter && filter->kind == ValueKind::Array && filter->ElementCount() == 1)
    filter = filter->FirstElement();
  return filter && filter->kind == ValueKind::Atom && filter->text.view() == "/FlateDecode";
}

}  // namespace

ObjectStream::PieceResult ObjectStream::DecodeInPieces() {
  const PdfValue& stream = *value;
  if (!stream.dict->Get(kLength) || !IsPlainFlate(stream.dict->Get(kFilter)) ||
      PredictorParamsOf(stream).Predicted())
    return PieceResult::kNotPieced;
  const auto* raw = reinterpret_cast<const unsigned char*>(stream.StreamBytes());
  int size = std::min(stream.streamLength(), stream.StreamSize());
  if (size < 0 || !raw) size = 0;
  if (size < kSpillableRaw) return PieceResult::kNotPieced;

  DynString kept;
  auto spill = std::make_unique<SpillFile>();
  int64_t total = 0;
  bool spilling = false;
  DecodeStatus status =
      InflateInPieces(raw, size, SpillFile::kBlock, [&](const unsigned char* bytes, int n) {
        if (total + n > kMaxDecodedLength) return false;
        total += n;
        const char* text = reinterpret_cast<const char*>(bytes);
        if (!spilling && kept.length() + n > kKeptDecoded) {
          spill->Append(kept.data(), static_cast<size_t>(kept.length()));
          kept = DynString();
          spilling = true;
        }
        if (spilling) {
          spill->Append(text, static_cast<size_t>(n));
          return true;
        }
        kept.Append(text, n);
        return true;
      });
  if (status == DecodeStatus::kTooLarge) return PieceResult::kFailed;
  if (status == DecodeStatus::kCorrupt) {
    // As a whole decode would: a fault keeps nothing of the stream.
    kept = DynString();
    spilling = false;
  }
  if (!spilling) {
    TakeDecoded(std::move(kept));
    return PieceResult::kDone;
  }
  value->ZRStreamValueAllocate(nullptr, 0, nullptr);
  m_spill = std::move(spill);
  m_spillSize = static_cast<int>(total);
  return PieceResult::kDone;
}

// A large stream's decoded bytes become the holder's data as they are: a
// copy would hold them twice while it is made. The decoder's room to grow
// goes back, since the stream may stay cached while the input is read. A
// small one is copied to its exact size, which leaves the heap as it was.
void ObjectStream::TakeDecoded(DynString decoded) {
  if (decoded.length() < kAdoptedDecoded) {
    value->ZRStreamValueAllocate(decoded.data(), decoded.length(), nullptr);
    return;
  }
  decoded.ShrinkToFit();
  value->AdoptStream(std::make_unique<DynString>(std::move(decoded)));
  value->dict->RemoveEntry(kFilter);
}

int ObjectStream::MemberNumber(int index) const {
  if (index < 0 || index >= memberCount()) return 0;
  return m_memberNum[static_cast<size_t>(index)];
}

ReadResult ObjectStream::Read(PdfFile* document, int number) {
  Clear();
  m_streamNumber = number;
  if (!document) return kNotRead;
  // Object streams lie in the file itself; following an entry that puts one
  // inside another object stream could go round in circles.
  if (!document->reader.SeekObject(number)) return kNotRead;
  if (PdfObject::Read(document, number) != kReadFromFile || !value || !value->IsDictionary())
    return kNotRead;

  const PdfValue* n = value->Get("/N");
  const PdfValue* first = value->Get(kFirst);
  int count = n ? n->AsInt() : 0;
  int firstOffset = first ? first->AsInt() : 0;

  if (document->Encrypted()) document->reader.DecryptHolder(*this);
  const PieceResult pieced = DecodeInPieces();
  if (pieced == PieceResult::kFailed) {
    DiagPrintf("Decode: /FlateDecode output too large\n");
    return kNotRead;
  }
  if (pieced == PieceResult::kNotPieced) {
    DynString decoded;
    if (!Decode(*value, document, decoded)) return kNotRead;
    if (!Unpredict(PredictorParamsOf(*value), decoded)) return kNotRead;
    TakeDecoded(std::move(decoded));
  }

  const int length = m_spill ? m_spillSize : value->StreamSize();
  if (count <= 0 || firstOffset < 0 || firstOffset > length) return kNotRead;
  // The member table, from the spill file when the data lies there.
  const char* data =
      m_spill ? m_spill->Read(0, static_cast<size_t>(firstOffset)) : value->StreamBytes();
  if (m_spill && !data) return kNotRead;
  m_count = count;
  m_first = firstOffset;

  // The table lies in front of the first member. Each pair takes at least
  // four bytes ("1 0 "), so the data bounds the table whatever /N claims;
  // members beyond it are absent.
  const int tableEnd = firstOffset;
  size_t room = static_cast<size_t>(std::min(count, tableEnd / 4 + 1));
  m_memberNum.reserve(room);
  m_memberOffset.reserve(room);
  int pos = 0;
  for (int i = 0; i < count; ++i) {
    int64_t memberNumber = 0;
    int64_t memberOffset = 0;
    if (!ReadTableNumber(data, tableEnd, pos, memberNumber) ||
        !ReadTableNumber(data, tableEnd, pos, memberOffset))
      break;
    // Numbers out of range are kept as unreadable members so that the
    // indices of the others stay right.
    m_memberNum.push_back(
        memberNumber > 0 && memberNumber < kMaxObjects ? static_cast<int32_t>(memberNumber) : 0);
    m_memberOffset.push_back(
        memberOffset >= 0 && memberOffset < length ? static_cast<int32_t>(memberOffset) : -1);
  }
  // The table of a large stream is as large as its member count.
  if (m_spill) m_spill->DropReadBlock();
  return kReadFromObjectStream;
}

bool ObjectStream::ReadObjectAt(int index, PdfObject& holder) {
  if (index < 0 || index >= memberCount() || !value) return false;
  const int number = m_memberNum[static_cast<size_t>(index)];
  const int memberOffset = m_memberOffset[static_cast<size_t>(index)];
  if (number <= 0 || memberOffset < 0) return false;
  const int length = m_spill ? m_spillSize : value->StreamSize();
  const int64_t start = static_cast<int64_t>(m_first) + memberOffset;
  if (start >= length) return false;

  // Nested reads from the parser may load further object streams; this one
  // must stay in its cache until the parse is done.
  BusyGuard busy(m_busy);
  std::unique_ptr<CharSource> sourceHolder;
  if (m_spill)
    sourceHolder = std::make_unique<SpillSource>(*m_spill, start, length - start);
  else
    sourceHolder = std::make_unique<MemorySource>(value->StreamBytes() + start, length - start);
  CharSource& source = *sourceHolder;
  PdfParser parser(&source, ' ', file);
  std::unique_ptr<PdfValue> member = parser.ParseNext();
  if (!member || member->kind == ValueKind::None) return false;
  holder.SetValue(std::move(member));
  holder.objNum = number;
  holder.file = file;
  holder.typeCode = static_cast<uint8_t>(PdfValue::TypeCode(parser.typeName));
  holder.generation = 0;
  holder.offset = 0;
  holder.endPosition = source.Position();
  return true;
}
