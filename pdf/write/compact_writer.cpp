#include "pdf/write/compact_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <zlib.h>

#include "base/diag.h"
#include "base/file_stream.h"
#include "base/number_format.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/output_cipher.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_output.h"
#include "pdf/write/xref_stream_writer.h"

namespace {

constexpr int kTagged = TokenWriter::kTagged;

int Digits(int n) {
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// The lines of the objects this writer writes whole end in a line feed
// alone, a byte less each: a stream has five of them.
std::string ObjectLine(int plain) {
  return std::to_string(plain) + " 0 obj\n";
}

// What stands between a stream's dictionary and its data.
constexpr std::string_view kStreamKeyword = "\nstream\n";
// What is read back from the output at a time to be compared.
constexpr size_t kReadBackPiece = 64 * 1024;
// What ends the data of a stream and its object.
constexpr std::string_view kStreamEnd = "\nendstream\nendobj\n";

// An object the token writer goes on to write ends its lines as that does.
std::string TokenObjectLine(int plain) {
  return std::to_string(plain) + " 0 obj\r\n";
}

// Whether the bytes of an object as the writer spells it hold a string
// token: names carry their delimiters escaped, so "(" opens a literal
// string and a "<" that is not one of "<<" a hexadecimal one.
bool HoldsString(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') return true;
    if (text[i] != '<') continue;
    if (i + 1 < text.size() && text[i + 1] == '<') {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

// A "%" outside a string begins a comment for other readers, up to the next
// line end. The program's own reader keeps it within the name or keyword it
// found it in, so that the tight layout, which has no line ends, would give
// other readers a comment over the rest of the object stream: a line feed
// ends each token that holds one. Looked for once an object is gathered, not
// token by token, as hardly any object holds one outside its strings.
void EndCommentsWithTheirTokens(std::string& text, size_t from) {
  size_t i = text.find('%', from);
  if (i == std::string::npos) return;
  for (i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      // A literal string: nested parentheses and escapes stay inside it.
      int depth = 1;
      while (++i < text.size() && depth > 0) {
        if (text[i] == '\\') {
          ++i;
        } else if (text[i] == '(') {
          ++depth;
        } else if (text[i] == ')') {
          --depth;
        }
      }
      --i;
    } else if (c == '<') {
      // A dictionary's "<<", or a hexadecimal string.
      if (i + 1 < text.size() && text[i + 1] == '<') {
        ++i;
        continue;
      }
      const size_t end = text.find('>', i);
      if (end == std::string::npos) return;
      i = end;
    } else if (c == '%') {
      size_t end = i + 1;
      while (end < text.size() && (TokenWriter::IsRegular(text[end]) || text[end] == '%')) ++end;
      if (end == text.size()) {
        text.push_back('\n');
      } else if (text[end] == ' ') {
        text[end] = '\n';
      } else if (text[end] != '\n') {
        text.insert(end, 1, '\n');
      }
      i = end;
    }
  }
}

// The data as an encrypted output stores it, in sealed; false when the
// library failed or the length is not the one announced.
bool Seal(OutputCipher& cipher, const char* data, int size, DynString& sealed) {
  return cipher.Encrypt(data, size, sealed) && sealed.length() == cipher.EncryptedLength(size);
}

}  // namespace

CompactWriter::CompactWriter(PdfOutput& output) : m_output(output) {}

CompactWriter::~CompactWriter() = default;

bool CompactWriter::Written(int plain) const {
  return m_output.OffsetOf(plain) != 0;
}

namespace {

void SetFlag(std::vector<bool>& flags, int plain) {
  plain %= kTagged;
  if (plain <= 0) return;
  const size_t n = static_cast<size_t>(plain);
  if (n >= flags.size()) flags.resize(std::max(n + 1, flags.size() * 2), false);
  flags[n] = true;
}

}  // namespace

void CompactWriter::Expose(int plain) {
  SetFlag(m_exposed, plain);
}

void CompactWriter::Promise(int plain) {
  SetFlag(m_promised, plain);
}

bool CompactWriter::WriteRaw(const char* data, size_t length) {
  std::string* sink = m_sink;
  m_sink = nullptr;
  const bool ok = m_output.WriteBytes(data, static_cast<int>(length));
  m_sink = sink;
  return ok;
}

void CompactWriter::SetSink(std::string* sink) {
  m_sink = sink;
  // What is gathered here is read by offsets only, and compressed or
  // short: it takes the tight layout; what goes to the file keeps lines.
  m_output.SetTight(sink != nullptr);
}

void CompactWriter::BeginObject(int plain, int sourceNumber, int row, bool shareable) {
  if (m_group.empty() && m_groupNumber == 0) m_groupNumber = NewFileNumber();
  const int index = m_group.Begin(plain);
  m_output.m_offsets.Set(static_cast<size_t>(plain),
                         kInStreamBit | int64_t{m_groupNumber} << 12 | index);
  m_capturing = true;
  SetSink(&m_group.body());
  m_current = plain;
  m_currentSource = sourceNumber;
  m_currentRow = row;
  m_currentShareable = shareable;
  m_pendingInCurrent = 0;
  // An object left open keeps the cipher put aside when it began.
  OutputCipher* strings = m_output.SetStringCipher(nullptr);
  if (strings) m_suspended = strings;
}

void CompactWriter::ResumeStrings() {
  m_output.SetStringCipher(m_suspended);
  m_suspended = nullptr;
}

bool CompactWriter::BeginFileObject(int plain) {
  if (m_capturing) {
    // An object left open in the object stream: what follows is the file's.
    m_capturing = false;
    SetSink(nullptr);
    ResumeStrings();
  }
  if (m_output.m_position >= kInStreamBit) {
    m_output.lastError = ErrorState::System(EFBIG);
    return false;
  }
  m_output.m_offsets.Set(static_cast<size_t>(plain), m_output.m_position);
  return WriteRaw(TokenObjectLine(plain));
}

void CompactWriter::NoteReference(int plain, bool fromSource) {
  if (plain <= 0 || Written(plain) || Promised(plain)) return;
  if (m_capturing && m_sink == &m_group.body() && fromSource && !Exposed(plain) &&
      m_records.size() < kMaxRecords) {
    const int width = Digits(plain);
    m_records.emplace(plain, Record{m_sink->size() - 4 - static_cast<size_t>(width), width});
    ++m_pendingInCurrent;
    return;
  }
  // Out of reach of a later rewrite.
  Expose(plain);
}

bool CompactWriter::SpillToFile() {
  const size_t start = m_group.lastStart();
  if (m_pendingInCurrent > 0) {
    for (auto it = m_records.begin(); it != m_records.end();) {
      if (it->second.at >= start) {
        Expose(it->first);
        it = m_records.erase(it);
      } else {
        ++it;
      }
    }
  }
  m_scratch.assign(m_group.body(), start);
  EndCommentsWithTheirTokens(m_scratch, 0);
  m_group.DropLast();
  m_capturing = false;
  SetSink(nullptr);
  ResumeStrings();
  // What was gathered went without the string cipher; in the file it would
  // stand unencrypted. No stream the program makes itself has a string in
  // its dictionary; should one ever, it fails rather than leak.
  if (m_output.stringCipher() && HoldsString(m_scratch)) {
    m_output.lastError = FailureReason::NotReadable;
    return false;
  }
  if (m_output.m_position >= kInStreamBit) {
    m_output.lastError = ErrorState::System(EFBIG);
    return false;
  }
  m_output.m_offsets.Set(static_cast<size_t>(m_current), m_output.m_position);
  // The stream keyword the writer goes on to write begins a line of its own.
  if (!WriteRaw(TokenObjectLine(m_current)) || !WriteRaw(m_scratch) || !WriteRaw("\r\n", 2))
    return false;
  m_output.column = 0;
  return true;
}

void CompactWriter::ForgetRecordsOf(int plain) {
  if (!m_records.empty()) m_records.erase(plain);
}

bool CompactWriter::ShareWith(const ObjectDigest::Value& digest, int plain, int sourceNumber,
                              int row) {
  return ShareWithEarlier(m_table.Find(digest), plain, sourceNumber, row);
}

bool CompactWriter::ShareWithEarlier(int earlier, int plain, int sourceNumber, int row) {
  if (earlier <= 0 || earlier == plain || !Written(earlier)) return false;
  if (!Rebind(plain, sourceNumber, row, earlier)) return false;
  m_output.m_offsets.Set(static_cast<size_t>(plain), 0);
  // Nothing names plain any more: the next object takes the number, and
  // leaves no free row among the rows around it.
  if (ObjectNumberMap* numbers = m_output.NumberMap()) numbers->ReleaseObjectNumber(plain);
  return true;
}

bool CompactWriter::ShareWithPromised(int plain, int sourceNumber, int row, int earlier) {
  plain %= kTagged;
  earlier %= kTagged;
  if (plain <= 0 || earlier <= 0 || earlier == plain || !Promised(earlier) || Promised(plain) ||
      Exposed(plain) || Written(plain))
    return false;
  ++m_counts.candidates;
  return Rebind(plain, sourceNumber, row, earlier);
}

bool CompactWriter::Rebind(int plain, int sourceNumber, int row, int earlier) {
  if (Digits(earlier) > Digits(plain)) return false;
  ObjectNumberMap* numbers = m_output.NumberMap();
  if (!numbers || !numbers->Rebind(sourceNumber, row, earlier + kTagged)) return false;
  RewriteRecords(plain, earlier);
  ++m_counts.shared;
  return true;
}

void CompactWriter::RewriteRecords(int plain, int other) {
  auto [first, last] = m_records.equal_range(plain);
  char buffer[16];
  const char* digits = FormatInt(other, buffer, sizeof buffer, false);
  const size_t length = static_cast<size_t>(buffer + sizeof buffer - 1 - digits);
  std::string& body = m_group.body();
  for (auto it = first; it != last; ++it) {
    const Record& record = it->second;
    const size_t room = static_cast<size_t>(record.width);
    char* at = body.data() + record.at;
    std::memset(at, ' ', room - length);
    std::memcpy(at + room - length, digits, length);
  }
  m_records.erase(plain);
}

int CompactWriter::NewFileNumber() {
  ObjectNumberMap* numbers = m_output.NumberMap();
  return (numbers ? numbers->NewFileObjectNumber() : m_output.NewObjectNumber()) % kTagged;
}

bool CompactWriter::MoveToFileBlock(int& plain, int sourceNumber, int row) {
  ObjectNumberMap* numbers = m_output.NumberMap();
  if (!numbers || sourceNumber <= 0 || Exposed(plain) || Promised(plain)) return false;
  const int moved = numbers->PeekFileObjectNumber();
  if (moved <= 0 || Digits(moved) > Digits(plain)) return false;
  if (!numbers->Rebind(sourceNumber, row, moved + kTagged)) return false;
  numbers->NewFileObjectNumber();
  RewriteRecords(plain, moved);
  // Nothing names the old number any more: the next object takes it, and
  // the run of rows it stands in has no gap.
  numbers->ReleaseObjectNumber(plain);
  plain = moved;
  return true;
}

bool CompactWriter::EndObject() {
  m_capturing = false;
  SetSink(nullptr);
  ResumeStrings();
  const size_t start = m_group.lastStart();
  // Objects are reordered before the stream is built: one that ends in a
  // number, a keyword or the empty name must not run into whatever follows.
  std::string& body = m_group.body();
  EndCommentsWithTheirTokens(body, start);
  if (body.size() > start && TokenWriter::TakesIn(body.back())) body.push_back('\n');
  if (m_currentShareable && m_currentSource > 0 && m_pendingInCurrent == 0 && !Exposed(m_current)) {
    // Every reference in it names an object written already: its bytes are
    // final.
    ObjectDigest::Value digest;
    m_digest.Reset();
    m_digest.Update(m_group.body().data() + start, m_group.body().size() - start);
    if (m_digest.Final(digest)) {
      ++m_counts.candidates;
      const size_t length = m_group.body().size() - start;
      if (ShareWith(digest, m_current, m_currentSource, m_currentRow)) {
        m_counts.sharedBytes += static_cast<int64_t>(length);
        m_group.DropLast();
        return true;
      }
      m_table.Add(digest, m_current);
    }
  }
  ForgetRecordsOf(m_current);
  const int count = m_group.count();
  if ((count >= kGroupObjects && m_records.empty()) || count >= 2 * kGroupObjects ||
      count >= ObjectStreamWriter::kMaxObjects || m_group.body().size() >= kGroupBytes)
    return Flush();
  return true;
}

struct CompactWriter::Deflater {
  z_stream zs{};
  bool live = false;
  Deflater() { live = deflateInit(&zs, Z_DEFAULT_COMPRESSION) == Z_OK; }
  ~Deflater() {
    if (live) deflateEnd(&zs);
  }
};

bool CompactWriter::Compress(const char* data, int size, std::string& packed) {
  // In pieces into a buffer that grows with the compressed data only, and
  // given up as soon as it would not save more than the entry that names
  // the filter. One compressor for every stream: setting one up costs a
  // quarter of a megabyte, more than most of the streams it compresses.
  const size_t limit = static_cast<size_t>(size) > 24 ? static_cast<size_t>(size) - 24 : 0;
  if (limit == 0) return false;
  if (!m_deflater) m_deflater = std::make_unique<Deflater>();
  if (!m_deflater->live || deflateReset(&m_deflater->zs) != Z_OK) return false;
  z_stream& zs = m_deflater->zs;
  zs.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(data));
  zs.avail_in = static_cast<uInt>(size);
  packed.clear();
  unsigned char chunk[16384];
  int status = Z_OK;
  while (status == Z_OK && packed.size() < limit) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    status = deflate(&zs, Z_FINISH);
    packed.append(reinterpret_cast<const char*>(chunk), sizeof chunk - zs.avail_out);
  }
  if (status == Z_STREAM_END && packed.size() < limit) return true;
  std::string().swap(packed);
  return false;
}

bool CompactWriter::WriteStream(PdfObject& holder, int row) {
  PdfValue* value = holder.value.get();
  if (!value || !value->IsDictionary()) return false;
  if (!m_output.WriteHeaderOnce()) return false;
  const int number = holder.objNum;
  const int source = number < kTagged ? number : 0;
  ObjectNumberMap* numbers = m_output.NumberMap();
  const int translated = number >= kTagged || !numbers ? number : numbers->RefNum(number, row);
  int plain = translated % kTagged;
  if (plain <= 0) {
    m_output.lastError = FailureReason::NullArgument;
    return false;
  }
  if (Written(plain)) {
    m_output.lastError = FailureReason::WrittenTwice;
    return false;
  }
  if (m_output.m_position >= kInStreamBit) {
    m_output.lastError = ErrorState::System(EFBIG);
    return false;
  }

  const char* data = value->StreamBytes();
  int size = value->StreamSize();
  std::string packed;
  const bool compressed = size > 0 && !value->Get("/Filter") && !value->Get("/DecodeParms") &&
                          Compress(data, size, packed);
  if (compressed) {
    data = packed.data();
    size = static_cast<int>(packed.size());
    ++m_counts.compressed;
  }

  OutputCipher* cipher = m_output.streamCipher();
  const int stored = cipher ? cipher->EncryptedLength(size) : size;
  // Compared as it would be written unencrypted: the random IVs of an
  // encrypted output make no two copies alike.
  OutputCipher* strings = m_output.SetStringCipher(nullptr);
  bool ok = WriteStreamDict(holder, row, compressed, stored);
  m_output.SetStringCipher(strings);
  if (!ok) return false;

  // Streams written in the clear to a file that can be read back are found
  // by a cheap key and compared with what was written; the others by their
  // digest.
  FileStream* file = m_output.m_fileStream;
  const bool byKey =
      !cipher && file && file->CanReadBack() && m_scratch.size() < (size_t{1} << 31) && size >= 0;
  StreamKeyTable::Key key;
  const StreamKeyTable::Entry* same = nullptr;
  ObjectDigest::Value digest;
  bool digested = false;
  // Where the stream goes once written: as the first of its lengths, or
  // by its CRC.
  StreamKeyTable::Entry* first = nullptr;
  bool byCrc = false;
  if (byKey) {
    key = StreamKeyTable::Key{0, static_cast<uint32_t>(m_scratch.size()),
                              static_cast<uint32_t>(size)};
    first = m_streams.FindFirst(key);
    if (first && !first->others) {
      // The second of its lengths (the copy of a file repeated, most
      // often) is compared with the first at once; the CRCs of both are
      // taken only when they differ.
      if (SameAsFirst(*first, data, static_cast<size_t>(size))) {
        same = first;
      } else {
        if (!first->crcKnown) TakeCrc(*first);
        first->others = 1;
        byCrc = true;
      }
    } else if (first) {
      byCrc = true;
    }
    if (byCrc) {
      uLong crc = crc32_z(0L, reinterpret_cast<const Bytef*>(m_scratch.data()), m_scratch.size());
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), static_cast<size_t>(size));
      key.crc = static_cast<uint32_t>(crc);
      if (first->crcKnown && first->key.crc == key.crc &&
          SameAsFirst(*first, data, static_cast<size_t>(size)))
        same = first;
      else
        same = SameStream(m_streams.FindByCrc(key), data, static_cast<size_t>(size));
    }
  } else {
    m_digest.Reset();
    m_digest.Update(m_scratch.data(), m_scratch.size());
    m_digest.Update(data, static_cast<size_t>(size));
    digested = m_digest.Final(digest);
  }
  if ((byKey || digested) && source > 0 && !Exposed(plain)) {
    ++m_counts.candidates;
    const bool shared = byKey ? same && ShareWithEarlier(same->number, plain, source, row)
                              : ShareWith(digest, plain, source, row);
    if (shared) {
      m_counts.sharedBytes += size + static_cast<int64_t>(m_scratch.size());
      m_output.column = 0;
      return true;
    }
  }

  MoveToFileBlock(plain, source, row);

  DynString sealed;
  if (cipher) {
    // The plain dictionary went to the digest; its strings are encrypted
    // in the file.
    if (strings && HoldsString(m_scratch) && !WriteStreamDict(holder, row, compressed, stored))
      return false;
    if (!Seal(*cipher, data, size, sealed)) {
      m_output.lastError = FailureReason::NotReadable;
      return false;
    }
    data = sealed.data();
    size = sealed.length();
  }
  m_output.m_offsets.Set(static_cast<size_t>(plain), m_output.m_position);
  ok = WriteRaw(ObjectLine(plain)) && WriteRaw(m_scratch) && WriteRaw(kStreamKeyword) &&
       WriteRaw(data, static_cast<size_t>(size)) && WriteRaw(kStreamEnd);
  m_output.column = 0;
  if (digested) m_table.Add(digest, plain);
  if (byKey && ok) {
    if (same == first && first)
      StreamKeyTable::Replace(*first, plain);
    else if (byCrc)
      m_streams.AddByCrc(key, plain, same);
    else
      m_streams.AddFirst(key, plain);
  }
  ForgetRecordsOf(plain);
  return ok;
}

bool CompactWriter::SameAsWritten(int64_t at, const char* bytes, size_t n) {
  FileStream* file = m_output.m_fileStream;
  if (n <= UINT32_MAX) {
    if (const char* written = file->InBlock(at, static_cast<uint32_t>(n)))
      return std::memcmp(written, bytes, n) == 0;
  }
  // In pieces: a large image is compared without a copy of its size.
  if (n > 0 && m_readBack.size() < std::min(n, kReadBackPiece))
    m_readBack.resize(std::min(n, kReadBackPiece));
  for (size_t done = 0; done < n;) {
    const size_t piece = std::min(n - done, kReadBackPiece);
    if (!file->ReadBack(at + static_cast<int64_t>(done), m_readBack.data(),
                        static_cast<uint32_t>(piece)) ||
        std::memcmp(m_readBack.data(), bytes + done, piece) != 0)
      return false;
    done += piece;
  }
  return true;
}

void CompactWriter::TakeCrc(StreamKeyTable::Entry& first) {
  const int64_t at =
      m_output.OffsetOf(first.number) + static_cast<int64_t>(ObjectLine(first.number).size());
  const size_t n = first.key.dictLength + kStreamKeyword.size() + first.key.dataLength;
  FileStream* file = m_output.m_fileStream;
  uLong crc = crc32_z(0L, nullptr, 0);
  // The dictionary and the data, without the keyword between them.
  auto add = [&](const char* bytes, size_t from, size_t length) {
    const size_t dictEnd = first.key.dictLength;
    const size_t dataStart = dictEnd + kStreamKeyword.size();
    for (size_t i = from; i < from + length;) {
      if (i < dictEnd) {
        const size_t part = std::min(from + length, dictEnd) - i;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes + (i - from)), part);
        i += part;
      } else if (i < dataStart) {
        i = std::min(from + length, dataStart);
      } else {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes + (i - from)), from + length - i);
        i = from + length;
      }
    }
  };
  if (n <= UINT32_MAX) {
    if (const char* written = file->InBlock(at, static_cast<uint32_t>(n))) {
      add(written, 0, n);
      StreamKeyTable::SetCrc(first, static_cast<uint32_t>(crc));
      return;
    }
  }
  if (n > 0 && m_readBack.size() < std::min(n, kReadBackPiece))
    m_readBack.resize(std::min(n, kReadBackPiece));
  for (size_t done = 0; done < n;) {
    const size_t piece = std::min(n - done, kReadBackPiece);
    // One that cannot be read back keeps no CRC, and so meets no other.
    if (!file->ReadBack(at + static_cast<int64_t>(done), m_readBack.data(),
                        static_cast<uint32_t>(piece)))
      return;
    add(m_readBack.data(), done, piece);
    done += piece;
  }
  StreamKeyTable::SetCrc(first, static_cast<uint32_t>(crc));
}

bool CompactWriter::SameAsFirst(const StreamKeyTable::Entry& first, const char* data, size_t size) {
  StreamKeyTable::Candidates one;
  one.entries[0] = const_cast<StreamKeyTable::Entry*>(&first);
  one.count = 1;
  return SameStream(one, data, size) != nullptr;
}

StreamKeyTable::Entry* CompactWriter::SameStream(const StreamKeyTable::Candidates& candidates,
                                                 const char* data, size_t size) {
  for (size_t i = 0; i < candidates.count; ++i) {
    StreamKeyTable::Entry* entry = candidates.entries[i];
    // Its dictionary follows its "N 0 obj" line, and its data the
    // dictionary and the keyword.
    const int64_t at =
        m_output.OffsetOf(entry->number) + static_cast<int64_t>(ObjectLine(entry->number).size());
    if (SameAsWritten(at, m_scratch.data(), m_scratch.size()) &&
        SameAsWritten(at + static_cast<int64_t>(m_scratch.size() + kStreamKeyword.size()), data,
                      size))
      return entry;
  }
  return nullptr;
}

bool CompactWriter::WriteStreamDict(PdfObject& holder, int row, bool compressed, int length) {
  m_scratch.clear();
  SetSink(&m_scratch);
  m_output.column = 0;
  const PdfDict& dict = *holder.value->dict;
  // The entries on as few lines as the writer's line width allows: the
  // bytes of a line end per entry add up over thousands of streams.
  bool ok = m_output.WriteToken("<<");
  for (int i = 0; ok && i < dict.entryCount(); ++i) {
    const char* key = nullptr;
    int slot = 0;
    const PdfValue* entry = dict.EntryAt(i, &key, &slot);
    if (!key || !entry || slot == kLength) continue;
    ok = m_output.WriteToken(key) && m_output.WriteValue(entry, row);
  }
  if (ok && compressed) ok = m_output.WriteToken("/Filter") && m_output.WriteToken("/FlateDecode");
  ok = ok && m_output.WriteToken("/Length") && m_output.WriteInt(length) &&
       m_output.WriteToken(">>");
  SetSink(nullptr);
  return ok;
}

bool CompactWriter::Flush() {
  if (m_group.empty()) return true;
  // What still names an object not written stays as it is.
  for (const auto& [number, record] : m_records)
    if (!Written(number)) Expose(number);
  m_records.clear();
  // Like objects side by side; each one's entry names its new place.
  m_group.SortAlike();
  for (int place = 0; place < m_group.count(); ++place)
    m_output.m_offsets.Set(static_cast<size_t>(m_group.numberAt(place)),
                           kInStreamBit | int64_t{m_groupNumber} << 12 | place);
  DynString data;
  std::string entries;
  if (!m_group.Build(data, entries)) return false;
  const int number = m_groupNumber;
  m_group.Clear();
  m_groupNumber = 0;
  ++m_counts.objectStreams;
  if (m_output.m_position >= kInStreamBit) {
    m_output.lastError = ErrorState::System(EFBIG);
    return false;
  }
  if (OutputCipher* cipher = m_output.streamCipher()) {
    // The objects inside went plain; the stream holding them is encrypted.
    DynString sealed;
    if (!Seal(*cipher, data.data(), data.length(), sealed)) {
      m_output.lastError = FailureReason::NotReadable;
      return false;
    }
    data = std::move(sealed);
  }
  m_output.m_offsets.Set(static_cast<size_t>(number), m_output.m_position);
  const std::string head =
      ObjectLine(number) + "<<" + entries + "/Length " + std::to_string(data.length()) + ">>";
  return WriteRaw(head) && WriteRaw(kStreamKeyword) &&
         WriteRaw(data.data(), static_cast<size_t>(data.length())) && WriteRaw(kStreamEnd);
}

bool CompactWriter::Finish() {
  if (!m_output.WriteHeaderOnce()) return false;
  Flush();
  // Nothing is written once for several any more: the end of the file has
  // the memory of the table and the compressor.
  m_table.Release();
  m_streams.Release();
  std::string().swap(m_readBack);
  m_deflater.reset();
  std::vector<bool>().swap(m_exposed);
  std::vector<bool>().swap(m_promised);
  const int xref = NewFileNumber();
  const int size = m_output.ObjectCount();
  const int64_t start = m_output.m_position;
  m_output.m_offsets.Set(static_cast<size_t>(xref), start);
  const int width =
      XrefStreamWriter::WidthFor(static_cast<uint64_t>(std::max<int64_t>(start, size)));
  // The rows twice: once to learn the length of their compressed form,
  // once to write it, so that no part of them is held.
  auto fill = [&](XrefStreamWriter& rows) {
    int nextFree = 0;
    for (int i = 0; i < size; ++i) {
      const int64_t entry = m_output.OffsetOf(i);
      if (i > 0 && entry != 0) {
        if (InStream(entry))
          rows.Add(XrefStreamWriter::kInObjectStream,
                   static_cast<uint64_t>((entry & ~kInStreamBit) >> 12),
                   static_cast<unsigned>(entry & 0xfff));
        else
          rows.Add(XrefStreamWriter::kInFile, static_cast<uint64_t>(entry), 0);
        continue;
      }
      // Each free entry names the next free number, as in a table.
      nextFree = std::max(nextFree, i + 1);
      while (nextFree < size && m_output.OffsetOf(nextFree) != 0) ++nextFree;
      rows.Add(XrefStreamWriter::kFree, static_cast<uint64_t>(nextFree < size ? nextFree : 0),
               i == 0 ? 65535u : 0u);
    }
    return rows.Finish();
  };
  XrefStreamWriter counted(width);
  if (!fill(counted)) return false;

  std::string head = ObjectLine(xref) + "<<" + counted.DictEntries() + "/Size " +
                     std::to_string(size) + "/Root " +
                     std::to_string(m_output.rootNumber % kTagged) + " 0 R";
  if (m_output.infoNumber != 0)
    head += "/Info " + std::to_string(m_output.infoNumber % kTagged) + " 0 R";
  // The cross-reference stream itself is never encrypted: it tells a reader
  // where the key is.
  if (m_output.encryptNumber != 0)
    head += "/Encrypt " + std::to_string(m_output.encryptNumber % kTagged) + " 0 R";
  if (!m_output.fileId[0].empty()) {
    DynString first;
    DynString second;
    EncodeString(m_output.fileId[0].data(), m_output.fileId[0].length(), first, StringSyntax::Hex);
    EncodeString(m_output.fileId[1].data(), m_output.fileId[1].length(), second, StringSyntax::Hex);
    head += "/ID[" + std::string(first.view()) + std::string(second.view()) + "]";
  }
  head += "/Length " + std::to_string(counted.length()) + ">>";
  XrefStreamWriter written(
      width, [this](const char* data, size_t length) { return WriteRaw(data, length); });
  const bool ok = WriteRaw(head) && WriteRaw(kStreamKeyword) && fill(written) &&
                  written.length() == counted.length() && WriteRaw(kStreamEnd) &&
                  WriteRaw("startxref\r\n", 11) && WriteRaw(std::to_string(start)) &&
                  WriteRaw("\r\n%%EOF\r\n", 9);
  m_output.column = 0;
  const int64_t candidates = m_counts.candidates;
  DiagPrintf(
      "compact: %lld of %lld candidate objects written once for an earlier one (%lld "
      "bytes), %lld object streams, %lld streams compressed\n",
      static_cast<long long>(m_counts.shared), static_cast<long long>(candidates),
      static_cast<long long>(m_counts.sharedBytes), static_cast<long long>(m_counts.objectStreams),
      static_cast<long long>(m_counts.compressed));
  return ok;
}
