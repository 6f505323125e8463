/*
 * Writes a PDF document to a stream: it numbers the objects, records the byte offset at which each
 * begins, and ends the file with page tree, catalog, cross-reference table and trailer. Create
 * opens the stream and BeginOutput resets the state; objects then pass through BeginObject and
 * EndObj, and BeforeClose runs FinishOutput. Numbers below kTagged belong to a source and are
 * mapped through a row, while tagged ones are already numbers of the output. With a CompactWriter
 * present, tokens may be captured in its sink instead of reaching the stream, so the methods here
 * keep asking whether it is capturing. m_position must count exactly the bytes that go to the
 * file, since the offsets are taken from it.
 */
#include "pdf/write/pdf_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "base/diag.h"
#include "base/file_stream.h"
#include "base/number_format.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/compact_writer.h"
#include "pdf/write/shareable_object.h"
#include "pdf/write/stream_sealer.h"

namespace {

// Room reserved up front, not a limit: m_parents grows past it. At six kids a node, 200 parents
// serve 1200 leaves.
constexpr int kParentCapacity = 200;

// Distinguishes output documents made in the same second of the same process.
unsigned g_idInstance = 0;

// Plain and Tagged both accept either form and may be applied twice: 5 and kTagged + 5 both give 5
// here and kTagged + 5 from Tagged.
int Plain(int number) {
  return number % TokenWriter::kTagged;
}
int Tagged(int number) {
  return Plain(number) + TokenWriter::kTagged;
}

// Bytes of one write past which a captured object grows to fit them.
constexpr size_t kLongWrite = size_t{64} << 10;

// Appends to the captured object. A long piece (a string of a megabyte)
// makes room for itself and a little more at once: doubling would hold
// the old buffer and one of twice its size, beside the value being
// written, when the next token after it arrived.
void AppendCaptured(std::string& sink, const char* data, size_t length) {
  if (length >= kLongWrite && sink.size() + length > sink.capacity())
    sink.reserve(sink.size() + length + kLongWrite);
  sink.append(data, length);
}

}  // namespace

PdfOutput::PdfOutput() = default;

PdfOutput::~PdfOutput() = default;

// The layout wish is taken up by BeginOutput, which creates the CompactWriter; a document already
// begun keeps the layout it has.
void PdfOutput::SetCompact(bool compact) {
  m_wantCompact = compact;
  if (compact) RequireMinorVersion(5);
}

bool PdfOutput::InObjectStream() const {
  return m_compact && m_compact->capturing();
}

// Created on first need, so a row asked for before BeginOutput lands in the map that BeginOutput
// then goes on using. FinishOutput drops the map, and with it all numbers and rows.
ObjectNumberMap& PdfOutput::Numbers() {
  if (!m_numbers) m_numbers = std::make_unique<ObjectNumberMap>();
  return *m_numbers;
}

bool PdfOutput::Create(const char* name) {
  if (!name || !*name) {
    lastError = FailureReason::EmptyPath;
    return false;
  }
  if (mode != FileMode::Closed) Close();
  stream = CreateStream();
  const ErrorState error =
      stream ? ErrorState::System(stream->OpenWrite(name)) : FailureReason::NullArgument;
  if (error) {
    stream.reset();
    lastError = error;
    return false;
  }
  // Must be set before BeginOutput, because MakeFileId mixes the name into the id.
  fileName = DynString(name);
  m_position = 0;
  BeginOutput();
  return true;
}

// Seeds a generator with the time, a counter, the process id and this object's address, then folds
// the file name into the sixteen bytes drawn. The counter is what separates two documents begun in
// the same second at the same address.
void PdfOutput::MakeFileId() {
  std::seed_seq seed{static_cast<unsigned>(std::time(nullptr)), ++g_idInstance,
                     static_cast<unsigned>(::getpid()),
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(this))};
  std::mt19937 generator(seed);
  char id[16];
  for (int i = 0; i < 8; ++i) {
    // Each draw keeps 15 bits and fills two bytes: 0x1234 gives 0x12 and 0x34.
    unsigned v = generator() & 0x7fff;
    id[2 * i] = static_cast<char>(v / 256);
    id[2 * i + 1] = static_cast<char>(v % 256);
  }
  // Names longer than sixteen characters wrap around: character 16 is folded into byte 0 again.
  for (int i = 0; i < fileName.length(); ++i) id[i % 16] ^= fileName[i];
  // Both halves are equal, as is usual for a newly made file; the second is the one that changes
  // when a file is later updated.
  fileId[0] = DynString(id, 16);
  fileId[1] = DynString(id, 16);
}

int PdfOutput::BeginOutput() {
  catalog = PdfValue::MakeDictionary();
  MakeFileId();
  m_offsets.Clear();
  Numbers();
  mode = FileMode::Writing;
  m_parents.clear();
  m_parents.reserve(kParentCapacity);
  pageCursor = 0;
  // -1 marks that the header is still to be written; WriteHeaderOnce tests for it.
  column = -1;
  lastError = {};
  outlinesNum = threadsNum = 0;
  infoNumber = rootNumber = pagesRootNumber = 0;
  m_version = m_headerVersion = kBaseVersion;
  encryptNumber = 0;
  serial = NextSerial();
  m_compact = m_wantCompact ? std::make_unique<CompactWriter>(*this) : nullptr;
  // Depends on m_compact having been set just above: the numbers are handed out in blocks for the
  // compact layout, and 0 is passed for the plain one.
  Numbers().UseBlocks(m_compact ? CompactWriter::kNumberBlock : 0);
  return serial;
}

// --- numbering ---

int PdfOutput::RefNum(int number, int row) {
  if (mode == FileMode::Reading) return number;
  if (mode != FileMode::Writing) return number + kTagged;
  if (number == 0 || number >= kTagged || !m_numbers) return number;
  const int out = m_numbers->RefNum(number, row);
  // A caller outside this class may use the number where the compact writer cannot follow it, so
  // the writer is told. BeginObject and WriteReference set m_tracking because they report the
  // number themselves.
  if (m_compact && !m_tracking) m_compact->Expose(out);
  return out;
}

// Like RefNum, but without exposing the number to the compact writer. The flag is cleared
// afterwards, not restored, so such calls must not be nested.
int PdfOutput::OwnNumber(int number, int row) {
  m_tracking = true;
  const int out = RefNum(number, row);
  m_tracking = false;
  return out;
}

void PdfOutput::PromiseObject(int tagged) {
  if (m_compact) m_compact->Promise(tagged % kTagged);
}

// False in the plain layout, and also when sourceNumber is zero, negative or already tagged, since
// it then names no object of a source.
bool PdfOutput::ShareWithPromised(int tagged, int sourceNumber, int row, int earlier) {
  return m_compact && sourceNumber > 0 && sourceNumber < kTagged &&
         m_compact->ShareWithPromised(tagged % kTagged, sourceNumber, row, earlier % kTagged);
}

int PdfOutput::NewObjectNumber() {
  return Numbers().NewObjectNumber();
}

int PdfOutput::NewItemNumber() {
  return Numbers().NewItemNumber();
}

void PdfOutput::ReleaseObjectNumber(int taggedNumber) {
  Numbers().ReleaseObjectNumber(taggedNumber);
}

int PdfOutput::NewRow() {
  return Numbers().NewRow();
}

void PdfOutput::FreeRow(int row) {
  if (m_numbers) m_numbers->FreeRow(row);
}

void PdfOutput::ClearRow(int minimumSize) {
  if (m_numbers) m_numbers->ClearRow(minimumSize);
}

void PdfOutput::ForgetNumber(int number, int row) {
  if (m_numbers) m_numbers->ForgetNumber(number, row);
}

void PdfOutput::ShareNumber(int number, int row, int with) {
  if (m_numbers) m_numbers->ShareNumber(number, row, with);
}

// Gives `input` a fresh row and frees the one it had, so objects copied afterwards are numbered
// anew. With a null input the row is recorded nowhere and the caller has to free it.
int PdfOutput::NewRowFor(const PdfFile* input) {
  int row = NewRow();
  if (input) {
    auto [it, inserted] = m_inputRows.emplace(input, row);
    if (!inserted) {
      if (it->second != row) FreeRow(it->second);
      it->second = row;
    }
  }
  return row;
}

// Returns 0 for an input without a row of its own; 0 is also the row this class passes for the
// objects it writes itself.
int PdfOutput::RowOf(const PdfFile* input) const {
  auto it = m_inputRows.find(input);
  return it == m_inputRows.end() ? 0 : it->second;
}

void PdfOutput::ReleaseOutputMap(PdfFile* input) {
  auto it = m_inputRows.find(input);
  if (it == m_inputRows.end()) return;
  FreeRow(it->second);
  m_inputRows.erase(it);
}

// One past the highest number allocated, so object 0 is included; 0 before a number map exists.
int PdfOutput::ObjectCount() const {
  return m_numbers ? m_numbers->nextNumber() : 0;
}

// --- writing ---

bool PdfOutput::WriteBytes(const char* data, int length) {
  if (m_compact && m_compact->sink()) {
    if (!data || length < 0) {
      lastError = FailureReason::NullArgument;
      return false;
    }
    // The pointer is compared, not the bytes: data that merely holds the same characters is still
    // written in full.
    if (data == kLineEnd && tight()) {
      // No line end; the next token is still offered its blank.
      column = 1;
      return true;
    }
    AppendCaptured(*m_compact->sink(), data, static_cast<size_t>(length));
    return true;
  }
  // Every token passes here: the usual case goes straight to the stream,
  // failing as the base does.
  if (data && length > 0 && stream) {
    // The cast is repeated only when the stream changes. m_fileStream therefore counts as valid
    // only while stream.get() equals m_streamSeen, which its other users test first.
    if (stream.get() != m_streamSeen) {
      m_streamSeen = stream.get();
      m_fileStream = dynamic_cast<FileStream*>(stream.get());
    }
    if (m_fileStream && m_fileStream->AppendToBlock(data, static_cast<uint32_t>(length))) {
      m_position += length;
      return true;
    }
    // A short write is a failure too. m_position then stays where it was, and EIO stands in if
    // StoreErrno left lastError empty.
    if (stream->Write(data, length) < length) {
      StoreErrno();
      if (!lastError) lastError = ErrorState::System(EIO);
      return false;
    }
    m_position += length;
    return true;
  }
  if (!data || length < 0 || !stream) {
    lastError = FailureReason::NullArgument;
    return false;
  }
  return true;  // nothing to write
}

// Every token of every copied object passes here: blank and token go
// straight into the file's block when they fit. Both paths end in tail
// calls, so that the default one stays as cheap as a leaf.
inline bool PdfOutput::WriteSeparatedToFile(bool blank, std::string_view text) {
  const uint32_t length = static_cast<uint32_t>(text.size());
  // Until WriteBytes has seen the current stream m_fileStream may belong to another one, hence the
  // comparison; such tokens take the base class's way.
  if (m_fileStream && stream.get() == m_streamSeen && length > 0) {
    if (char* room = m_fileStream->TakeFromBlock(length + (blank ? 1 : 0))) {
      if (blank) *room++ = ' ';
      for (uint32_t i = 0; i < length; ++i) room[i] = text[i];
      // A blank counts as well: a four-character token preceded by one moves the position by five.
      m_position += length + (blank ? 1 : 0);
      return true;
    }
  }
  return TokenWriter::WriteSeparated(blank, text);
}

bool PdfOutput::WriteSeparated(bool blank, std::string_view text) {
  if (m_compact) [[unlikely]]
    return WriteSeparatedCompact(blank, text);
  return WriteSeparatedToFile(blank, text);
}

// An object in an object stream cannot itself be a stream, so a captured object is moved out to
// the file before the keyword is written.
bool PdfOutput::WriteStreamKeyword() {
  if (m_compact && m_compact->capturing() && !m_compact->SpillToFile()) return false;
  return WriteToken("stream");
}

// Requires m_compact. In a tight layout /Type followed by /Pages can do without a blank, whereas
// /Count followed by 3 needs one, or the two would read as the name /Count3.
__attribute__((noinline)) bool PdfOutput::WriteSeparatedCompact(bool blank, std::string_view text) {
  if (std::string* sink = m_compact->sink()) {
    // A tight layout writes the blank only where the two tokens would run
    // together without it.
    if (blank &&
        (!tight() || (!sink->empty() && !text.empty() && NeedsBlank(sink->back(), text.front()))))
      sink->push_back(' ');
    AppendCaptured(*sink, text.data(), text.size());
    return true;
  }
  return WriteSeparatedToFile(blank, text);
}

// The cipher is kept as a plain pointer and used again when FinishOutput writes the encryption
// dictionary, so it must live until then. The sealer is dropped because it was made for the
// previous cipher; the next large stream may make another.
void PdfOutput::SetEncryption(OutputCipher* cipher) {
  m_streamCipher = cipher;
  SetStringCipher(cipher);
  m_sealer.reset();
  m_sealerTried = false;
}

bool PdfOutput::WriteHeaderOnce() {
  if (column != -1) return true;
  char header[kFileHeaderLength];
  std::memcpy(header, kFileHeader, kFileHeaderLength);
  // Only a single digit fits at byte 7, so minor versions above 9 leave the header as it is.
  if (m_minorVersion > 4 && m_minorVersion <= 9)
    header[7] = static_cast<char>('0' + m_minorVersion);
  if (!WriteBytes(header, kFileHeaderLength)) return false;
  // The version is held in tenths: a header of 1.7 gives 17. RequireVersion may later raise
  // m_version above this value.
  m_headerVersion = (header[5] - '0') * 10 + (header[7] - '0');
  column = 0;
  return true;
}

bool PdfOutput::BeginObject(int number, int row) {
  // Both flags apply to one object. They are taken and cleared before anything can fail, so that a
  // failed start does not pass them on to the next object.
  const bool shareable = std::exchange(m_nextShareable, false);
  const bool inFile = std::exchange(m_nextInFile, false);
  if (!WriteHeaderOnce()) return false;
  column = 0;
  m_tracking = true;
  // A tagged number is used as it stands; a source number is mapped through its row. m_tracking
  // keeps this from counting as an outside use of the number.
  int out = Plain(number >= kTagged ? number : RefNum(number, row));
  m_tracking = false;
  // Object 0 heads the free list and negative numbers have no slot.
  if (out <= 0) {
    lastError = FailureReason::NullArgument;
    return false;
  }
  size_t slot = static_cast<size_t>(out);
  // An offset of 0 means not yet written. No object can really start there, since the header
  // occupies the first bytes.
  if (m_offsets.Get(slot) != 0) {
    lastError = FailureReason::WrittenTwice;
    return false;
  }
  // Offsets the table cannot hold are beyond what the cross-reference table
  // can show as well.
  if (m_position >= OffsetTable::kLimit) {
    lastError = ErrorState::System(EFBIG);
    return false;
  }
  if (m_compact && inFile) return m_compact->BeginFileObject(out);
  if (m_compact) {
    // The compact writer is told the source number only when there is one; 0 stands for an object
    // that came in under an output number.
    m_compact->BeginObject(out, number < kTagged ? number : 0, row, shareable);
    return true;
  }
  // Recorded before the number is written, because a cross-reference entry has to point at the
  // first digit of "12 0 obj".
  m_offsets.Set(slot, m_position);
  return WriteInt(out) && WriteToken("0 obj") && NewLine();
}

bool PdfOutput::EndObj() {
  // Asked again here rather than remembered from BeginObject, since WriteStreamKeyword may have
  // spilled the object to the file in between. Captured objects get no "endobj", which object
  // streams do not use.
  if (!m_compact || !m_compact->capturing()) return TokenWriter::EndObj();
  if (column > 0 && !NewLine()) return false;
  column = 0;
  return m_compact->EndObject();
}

bool PdfOutput::WriteReference(int objNum, int mapIndex) {
  if (!m_compact) return TokenWriter::WriteReference(objNum, mapIndex);
  // The number is resolved before the base class sees it, so that NoteReference gets the output
  // number together with the fact that it came from a source.
  const bool fromSource = objNum > 0 && objNum < kTagged;
  if (fromSource) {
    m_tracking = true;
    objNum = RefNum(objNum, mapIndex);
    m_tracking = false;
  }
  if (!TokenWriter::WriteReference(objNum, mapIndex)) return false;
  if (objNum >= kTagged) m_compact->NoteReference(Plain(objNum), fromSource);
  return true;
}

// `index` counts from 0 in the output's page list; an index outside the list is written as a plain
// integer.
bool PdfOutput::WritePageRef(int index) {
  if (index >= 0 && index < pages.count()) return WriteReference(Tagged(pages[index]), 0);
  return WriteInt(index);
}

// --- page tree, threads, outline root, catalog ---

int PdfOutput::AddPage(int number) {
  AddPageNumber(number, 0);
  return AddPageLeaf(number, 1);
}

// Adds a leaf to the page tree and returns the number its page must give as /Parent, or 0 on
// failure. That number is allocated now because the page is written long before the tree. `count`
// is what the leaf adds to /Count of the nodes above it.
int PdfOutput::AddPageLeaf(int number, int count) {
  if (number < kTagged) number = RefNum(number, 0);
  // Leaves 0 to 5 share m_parents[0]; leaf 6 gives k = 1, which allocates the second parent.
  size_t k = m_leaves.size() / kMaxKids;
  if (k > m_parents.size()) {
    DiagPrintf("parent id allocation error\n");
    lastError = FailureReason::NullArgument;
    return 0;
  }
  if (k == m_parents.size()) m_parents.push_back(NewObjectNumber());
  m_leaves.push_back(PageLeaf{Plain(number), count});
  return m_parents[k];
}

// Takes the page list back to an earlier mark. With four leaves and one parent at the mark and
// nine leaves and two parents now, five leaves and one parent go; the parent shared with the older
// leaves stays.
void PdfOutput::DropPagesSince(const PageMark& mark) {
  while (pages.count() > mark.pages) pages.Pop();
  // The cursor must not point past the end of the shortened list.
  pageCursor = std::min(pageCursor, pages.count());
  if (m_leaves.size() > mark.leaves) m_leaves.resize(mark.leaves);
  // The parents allocated for the dropped leaves are never written: they
  // become free entries.
  if (m_parents.size() > mark.parents) m_parents.resize(mark.parents);
}

void PdfOutput::AddThread(int number) {
  // Tagging first makes both forms of a number the same thread, so each thread is listed once.
  int tagged = Tagged(number);
  if (m_threadSet.insert(tagged).second) m_threads.Append(tagged);
}

// Reserves the number of the outline root and enters it in the catalog; writing that object is
// left to the caller. A second call fails with 0, and a /PageMode already chosen is kept.
int PdfOutput::CreateOutlines(bool setPageMode) {
  if (outlinesNum != 0) {
    DiagPrintf("CreateOutlines called more than once\n");
    lastError = FailureReason::NotReadable;
    return 0;
  }
  outlinesNum = NewObjectNumber();
  PdfValue& dict = Catalog();
  dict.SetEntry(kOutlines, PdfValue::MakeReference(outlinesNum));
  if (setPageMode && !dict.Get("/PageMode"))
    dict.SetEntry("/PageMode", PdfValue::MakeName("/UseOutlines"));
  return outlinesNum;
}

PdfValue& PdfOutput::Catalog() {
  if (!catalog || !catalog->IsDictionary()) catalog = PdfValue::MakeDictionary();
  return *catalog;
}

// `count` is the number of pages below the node, not of its kids. A `parent` of 0 marks the root,
// which has no /Parent.
bool PdfOutput::WritePagesNode(int number, const int* kids, int kidCount, int count, int parent) {
  if (!BeginObject(Tagged(number), 0)) return false;
  WriteToken("<<");
  NewLine();
  WriteToken("/Type");
  WriteToken("/Pages");
  NewLine();
  WriteToken("/Kids");
  WriteToken("[");
  for (int i = 0; i < kidCount; ++i) WriteReference(Tagged(kids[i]), 0);
  WriteToken("]");
  NewLine();
  WriteToken("/Count");
  WriteInt(count);
  NewLine();
  if (parent != 0) {
    WriteToken("/Parent");
    WriteReference(Tagged(parent), 0);
    NewLine();
  }
  WriteToken(">>");
  return EndObj();
}

// Builds the tree from the leaves upwards, at most six kids to a node. A node names its parent, so
// the parent's number is allocated before the node is written and the parent itself follows one
// level later. Forty leaves give seven lowest nodes, two nodes above them and one root.
void PdfOutput::WritePageTree() {
  struct Node {
    int number;  // plain
    int count;
  };
  const size_t leafCount = m_leaves.size();
  const size_t lowest = (leafCount + kMaxKids - 1) / kMaxKids;
  if (lowest != m_parents.size()) DiagPrintf("assertion failed in ZRFileSystemRoutines:\n");

  std::vector<int> kids;
  int root = 0;
  if (lowest <= 1) {
    // Without pages no parent was ever allocated, so an empty root with /Count 0 gets a number
    // here.
    root = lowest == 1 && !m_parents.empty() ? m_parents[0] : NewObjectNumber();
    int count = 0;
    kids.reserve(leafCount);
    for (const PageLeaf& leaf : m_leaves) {
      kids.push_back(leaf.number);
      count += leaf.count;
    }
    WritePagesNode(root, kids.data(), static_cast<int>(kids.size()), count, 0);
  } else {
    // Lowest level: the pre-allocated parents of the leaves. Each run of six
    // nodes gets its parent number when the run's first node is written.
    std::vector<Node> below;
    std::vector<Node> groups;
    below.reserve(lowest);
    for (size_t i = 0; i < lowest; ++i) {
      // Groups are the nodes of the next level up: lowest nodes 0 to 5 go into groups[0], node 6
      // opens groups[1].
      if (i % kMaxKids == 0) groups.push_back(Node{Plain(NewObjectNumber()), 0});
      int number = i < m_parents.size() ? Plain(m_parents[i]) : Plain(NewObjectNumber());
      size_t first = i * kMaxKids;
      size_t last = std::min(first + kMaxKids, leafCount);
      kids.clear();
      int count = 0;
      for (size_t j = first; j < last; ++j) {
        kids.push_back(m_leaves[j].number);
        count += m_leaves[j].count;
      }
      WritePagesNode(number, kids.data(), static_cast<int>(kids.size()), count,
                     groups.back().number);
      below.push_back(Node{number, count});
      // The count is complete once the run of six has been written, which is before the group
      // itself is.
      groups.back().count += count;
    }
    // Upper levels: the groups of the level below become its nodes, until a
    // level of at most six nodes leaves a single group, the root.
    while (below.size() > static_cast<size_t>(kMaxKids)) {
      std::vector<Node> next;
      for (size_t j = 0; j < groups.size(); ++j) {
        // With seven nodes below there are two groups, and both take next[0] as their parent.
        if (j % kMaxKids == 0) next.push_back(Node{Plain(NewObjectNumber()), 0});
        size_t first = j * kMaxKids;
        size_t last = std::min(first + kMaxKids, below.size());
        kids.clear();
        for (size_t k = first; k < last; ++k) kids.push_back(below[k].number);
        WritePagesNode(groups[j].number, kids.data(), static_cast<int>(kids.size()),
                       groups[j].count, next.back().number);
        next.back().count += groups[j].count;
      }
      // The groups just written become the kids of the next round, and `next` the nodes still to
      // be written.
      below = std::move(groups);
      groups = std::move(next);
    }
    kids.clear();
    for (const Node& node : below) kids.push_back(node.number);
    // At most six nodes remain below, so exactly one group is left, with its count already summed.
    root = groups[0].number;
    WritePagesNode(root, kids.data(), static_cast<int>(kids.size()), groups[0].count, 0);
  }
  // Must be set before WriteCatalog, which refers to it; WriteThreads comes first as well, because
  // it adds /Threads to the catalog.
  pagesRootNumber = Tagged(root);

  WriteThreads();
  WriteCatalog();
}

// Popping takes the threads from the end, so the array lists the last one added first, and the
// list is empty afterwards.
void PdfOutput::WriteThreads() {
  if (m_threads.count() == 0) return;
  threadsNum = NewObjectNumber();
  Catalog().SetEntry("/Threads", PdfValue::MakeReference(threadsNum));
  if (!BeginObject(threadsNum, 0)) return;
  WriteToken("[");
  while (m_threads.count() > 0) WriteReference(m_threads.Pop(), 0);
  m_threadSet.clear();
  WriteToken("]");
  NewLine();
  EndObj();
}

void PdfOutput::WriteCatalog() {
  rootNumber = NewObjectNumber();
  // Readers that take the catalog before they hold the key cannot open an
  // encrypted object stream yet: in an encrypted file it stands on its own.
  m_nextInFile = m_streamCipher != nullptr;
  if (!BeginObject(rootNumber, 0)) return;
  WriteToken("<<");
  NewLine();
  WriteToken("/Type");
  WriteToken("/Catalog");
  NewLine();
  WriteToken("/Pages");
  WriteReference(pagesRootNumber, 0);
  NewLine();
  WriteCatalogEntries();
  if (VersionInCatalog()) {
    const char name[] = {'/', static_cast<char>('0' + m_version / 10), '.',
                         static_cast<char>('0' + m_version % 10), '\0'};
    WriteToken("/Version");
    WriteToken(name);
    NewLine();
  }
  WriteToken(">>");
  EndObj();
}

// Versions are in tenths, 17 for 1.7. The version can only rise, and values other than 10 to 17
// and 20 are ignored.
void PdfOutput::RequireVersion(int tenths) {
  const bool known = (tenths >= 10 && tenths <= 17) || tenths == 20;
  if (known && tenths > m_version) m_version = tenths;
}

// The header is out by the time the version rises. If the stream cannot go back to change it, the
// catalog carries /Version instead; otherwise WriteVersion corrects the header at the end.
bool PdfOutput::VersionInCatalog() const {
  return m_version > m_headerVersion && stream && !stream->CanRewrite();
}

void PdfOutput::WriteVersion() {
  if (m_version <= m_headerVersion || !stream || VersionInCatalog()) return;
  const char digits[] = {static_cast<char>('0' + m_version / 10), '.',
                         static_cast<char>('0' + m_version % 10)};
  // "%PDF-" comes first; its digits are the next three bytes.
  if (!stream->Rewrite(5, digits, 3)) {
    StoreErrno();
    if (!lastError) lastError = ErrorState::System(EIO);
  }
}

void PdfOutput::WriteCatalogEntries() {
  if (!catalog || !catalog->IsDictionary()) return;
  const PdfDict& dict = *catalog->dict;
  for (int i = 0; i < dict.entryCount(); ++i) {
    const char* key = nullptr;
    const PdfValue* value = dict.EntryAt(i, &key);
    if (!value || !key) continue;
    // Empty dictionaries are left out, so an entry that was prepared but never filled does not
    // reach the file.
    if (value->IsDictionary() && value->dict->entryCount() == 0) continue;
    WriteToken(key);
    WriteValue(value, 0);
    NewLine();
  }
}

bool PdfOutput::WriteXrefAndTrailer() {
  // An offset that found no memory would leave its object out of the index.
  if (m_offsets.failed()) {
    lastError = ErrorState::System(ENOMEM);
    return false;
  }
  // The compact writer closes the file in its own way; everything below is the classic table and
  // trailer.
  if (m_compact) return m_compact->Finish();
  // One more than the highest number ever allocated, written or not.
  const int size = m_numbers ? m_numbers->nextNumber() : 1;
  // Taken before the keyword, because startxref has to give the position of "xref" itself.
  const int64_t xrefStart = m_position;
  if (!WriteToken("xref")) return false;
  NewLine();
  WriteInt(0);
  WriteInt(size);
  NewLine();

  auto written = [this](int i) { return m_offsets.Get(static_cast<size_t>(i)) != 0; };
  // Entries are gathered in blocks; each free entry names the next free
  // number, found by one forward scan shared by all of them.
  constexpr int kEntry = 20;
  // 204 entries of 20 bytes make a block of 4080 bytes, written in one call.
  constexpr int kBlockEntries = 204;
  char block[kEntry * kBlockEntries];
  int inBlock = 0;
  int nextFree = 0;  // scan position: first candidate after the last free entry
  for (int i = 0; i < size; ++i) {
    char* entry = block + kEntry * inBlock;
    char digits[24];
    if (written(i)) {
      std::memcpy(entry, FormatInt64(m_offsets.Get(static_cast<size_t>(i)), digits, 11, true), 10);
      // Ten digits and these ten characters make exactly the 20 bytes the format demands, which
      // lets a reader find an entry by multiplication.
      std::memcpy(entry + 10, " 00000 n\r\n", 10);
    } else {
      // With size 6 and objects 1, 2 and 4 written, entry 0 links to 3, entry 3 to 5, and entry 5
      // back to 0. Each scan starts just after the free entry where the previous one stopped, so
      // the table is passed over once.
      nextFree = i + 1;
      while (nextFree < size && written(nextFree)) ++nextFree;
      int link = nextFree < size ? nextFree : 0;
      std::memcpy(entry, FormatInt(link, digits, 11, true), 10);
      // Object 0 is always free, since BeginObject refuses it, and heads the list with generation
      // 65535.
      std::memcpy(entry + 10, i == 0 ? " 65535 f\r\n" : " 00000 f\r\n", 10);
    }
    if (++inBlock == kBlockEntries) {
      WriteBytes(block, kEntry * inBlock);
      inBlock = 0;
    }
  }
  if (inBlock > 0) WriteBytes(block, kEntry * inBlock);

  WriteToken("trailer");
  NewLine();
  WriteToken("<<");
  NewLine();
  WriteToken("/Size");
  WriteInt(size);
  NewLine();
  if (infoNumber != 0) {
    WriteToken("/Info");
    WriteReference(Tagged(infoNumber), 0);
    NewLine();
  }
  WriteToken("/Root");
  WriteReference(Tagged(rootNumber), 0);
  NewLine();
  if (encryptNumber != 0) {
    WriteToken("/Encrypt");
    WriteReference(Tagged(encryptNumber), 0);
    NewLine();
  }
  if (!fileId[0].empty()) {
    DynString first;
    DynString second;
    EncodeString(fileId[0].data(), fileId[0].length(), first, StringSyntax::Hex);
    EncodeString(fileId[1].data(), fileId[1].length(), second, StringSyntax::Hex);
    DynString id("/ID [");
    id.Append(first);
    id.Append(second);
    id.AppendChar(']');
    WriteText(id);
    NewLine();
  }
  WriteToken(">>");
  NewLine();
  WriteToken("startxref");
  NewLine();
  WriteInt64(xrefStart);
  NewLine();
  WriteToken("%%EOF");
  return NewLine();
}

void PdfOutput::BeforeClose() {
  PdfFile::BeforeClose();
  if (mode == FileMode::Writing) FinishOutput();
}

// Needs a cipher, which FinishOutput checks. It must run before the trailer, which refers to
// encryptNumber.
void PdfOutput::WriteEncryptDict() {
  encryptNumber = NewObjectNumber();
  // A reader needs it before it can read an object stream.
  m_nextInFile = true;
  if (!BeginObject(encryptNumber, 0)) return;
  // Its own strings are never encrypted.
  OutputCipher* strings = SetStringCipher(nullptr);
  if (!m_streamCipher->WriteDictionary(*this) && !lastError) lastError = FailureReason::NotReadable;
  // Put back so that objects written later have their strings encrypted again.
  SetStringCipher(strings);
  EndObj();
}

// The order matters: the page tree and catalog set rootNumber, the encryption dictionary sets
// encryptNumber, and the trailer needs both along with all offsets. The state released at the end
// leaves the object ready for another Create.
void PdfOutput::FinishOutput() {
  WritePageTree();
  if (m_streamCipher) WriteEncryptDict();
  const bool ended = WriteXrefAndTrailer();
  if (m_sealer) {
    // Every gap is written before the file is closed.
    int error = 0;
    if (!m_sealer->Finish(&error) && !lastError) lastError = ErrorState::System(error);
    m_sealer.reset();
    m_sealerTried = false;
  }
  // Once the workers have let go of the file.
  if (ended) WriteVersion();
  m_numbers.reset();
  m_offsets.Clear();
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<int>().swap(m_parents);
  std::vector<PageLeaf>().swap(m_leaves);
  m_threads.Release();
  m_threadSet.clear();
  m_inputRows.clear();
  m_compact.reset();
}

bool PdfOutput::WriteObject(PdfObject& holder, int mapIndex) {
  PdfValue* value = holder.value.get();
  if (!value) return false;
  // The new number is stored in the holder, so later references to the object use the same one.
  if (holder.objNum == 0) holder.objNum = NewObjectNumber();
  if (m_compact) {
    if (value->HasStream()) return m_compact->WriteStream(holder, mapIndex);
    // Handed to BeginObject through the flag, which clears it.
    m_nextShareable = IsShareableObject(holder);
  }
  if (!BeginObject(holder.objNum, mapIndex)) return false;
  // Split off before the dictionary is written, because encryption may change /Length and that
  // entry comes ahead of the data.
  if (m_streamCipher && value->HasStream()) return WriteEncryptedStream(*value, mapIndex);
  if (!WriteValue(value, mapIndex)) return false;
  bool ok = true;
  if (value->HasStream()) {
    ok = NewLine() && WriteStreamKeyword() && NewLine() && value->WriteStreamData(*this);
    int n = value->StreamSize();
    const char* bytes = value->StreamBytes();
    bool endsWithEol = n > 0 && (bytes[n - 1] == '\r' || bytes[n - 1] == '\n');
    PdfValue* length = value->Get(kLength);
    // The line end before "endstream" is omitted only if the data already ends in one that /Length
    // counts. With 44 bytes ending in a newline, a /Length of 44 needs nothing more; a missing
    // /Length or one of 43 gets a line end.
    if (ok && !(endsWithEol && (!length || n != length->AsInt()))) ok = NewLine();
    ok = ok && WriteToken("endstream");
  }
  // EndObj comes first in the expression, so the object is closed even when its stream data
  // failed.
  return EndObj() && ok;
}

// Finishes a stream object that BeginObject has started, either by leaving a gap for the sealer or
// by encrypting in place. Both ways overwrite /Length in `value` itself, so the holder keeps the
// encrypted length afterwards.
bool PdfOutput::WriteEncryptedStream(PdfValue& value, int mapIndex) {
  const int n = value.StreamSize();
  if (m_fileStream && stream.get() == m_streamSeen) {
    // The first stream of kMinLength or more decides: m_sealerTried stops further attempts if none
    // could be made. Once there is a sealer, shorter streams use it too.
    if (!m_sealerTried && n >= StreamSealer::kMinLength) {
      m_sealerTried = true;
      m_sealer = StreamSealer::Make(*m_streamCipher, *m_fileStream);
    }
    if (m_sealer) {
      // The data goes to a worker; the file goes on after its gap.
      const int sealedLength = m_streamCipher->EncryptedLength(n);
      value.SetEntry(kLength, PdfValue::MakeInteger(sealedLength));
      bool ok = WriteValue(&value, mapIndex) && NewLine() && WriteStreamKeyword() && NewLine();
      if (ok && !m_sealer->Seal(value.StreamBytes(), n)) {
        StoreErrno();
        if (!lastError) lastError = ErrorState::System(EIO);
        ok = false;
      }
      // The sealed bytes do not pass through WriteBytes, so the position is moved by hand;
      // otherwise the offsets of all later objects would be too small by this length.
      if (ok) m_position += sealedLength;
      ok = ok && NewLine() && WriteToken("endstream");
      return EndObj() && ok;
    }
  }
  DynString sealed;
  if (!m_streamCipher->Encrypt(value.StreamBytes(), value.StreamSize(), sealed)) {
    lastError = FailureReason::NotReadable;
    return false;
  }
  // The stated length is the one of the data as stored.
  value.SetEntry(kLength, PdfValue::MakeInteger(sealed.length()));
  const bool ok = WriteValue(&value, mapIndex) && NewLine() && WriteStreamKeyword() && NewLine() &&
                  WriteBytes(sealed.data(), sealed.length()) && NewLine() &&
                  WriteToken("endstream");
  return EndObj() && ok;
}
