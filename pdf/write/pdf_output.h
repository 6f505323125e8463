// The output document: a PdfFile in writing mode that is its own token
// writer. It owns the output file,
// hands out the new file's object numbers, translates the object numbers of
// every source into them, remembers where each object was written, collects
// the pages of the new page tree and the entries of the new catalog, and at
// close writes the page tree, the catalog, the cross-reference table and the
// trailer. Objects are written as soon as they are produced; nothing of the
// output is kept in memory but this bookkeeping.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/zr_array.h"
#include "pdf/read/pdf_file.h"
#include "pdf/syntax/token_writer.h"
#include "pdf/write/object_number_map.h"
#include "pdf/write/offset_table.h"

class CompactWriter;
class FileStream;
class StreamSealer;

class PdfOutput : public TokenWriter, public PdfFile {
 public:
  using TokenWriter::kTagged;
  // One kid of the lowest level of the new page tree: a page (count 1) or a
  // whole /Pages subtree of an input carried over as one kid.
  struct PageLeaf {
    int number;  // plain output number
    int count;   // pages it stands for
  };

  static constexpr int kMaxKids = 6;
  // Written before the first object: the version line, then a comment of
  // four high bytes that marks the file as binary. A higher version found
  // by the close is put over the digits of the line.
  static constexpr char kFileHeader[] = "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n";
  static constexpr int kFileHeaderLength = 17;
  static_assert(sizeof kFileHeader == kFileHeaderLength + 1);
  static constexpr int kBaseVersion = 14;

  PdfOutput();
  ~PdfOutput() override;

  // From the next Create on: object streams, a cross-reference stream,
  // Flate for streams without a filter, and identical objects written once.
  void SetCompact(bool compact);
  bool compact() const { return m_compact != nullptr; }
  // The header says at least PDF-1.minor.
  void RequireMinorVersion(int minor) { m_minorVersion = std::max(m_minorVersion, minor); }

  // Creates (or truncates) the output file and prepares the bookkeeping;
  // nothing is written before the first object. On failure lastError holds
  // the system's error number (EmptyPath for a null or empty name).
  bool Create(const char* name);
  // Fresh catalog, file identifier, offset table and page bookkeeping; keeps
  // an existing number map. Returns the new serial.
  virtual int BeginOutput();

  // --- numbering ---
  // Reading mode: unchanged; closed: tagged; writing: the translation of the
  // number map (0, tagged numbers and numbers without a map pass unchanged).
  int RefNum(int number, int row) override;
  // The translation of a copied object's own number, for a writer that
  // writes the object itself later: unlike a reference handed out, it
  // leaves the object free to be written once for several.
  int OwnNumber(int number, int row);
  // Under --compact: the program writes tagged itself later, under that
  // number; references to it are final as they stand.
  void PromiseObject(int tagged);
  // Under --compact: the copied object sourceNumber of row, which would
  // have been written as tagged, is the promised object earlier instead;
  // false when that cannot be (something out of reach names tagged).
  bool ShareWithPromised(int tagged, int sourceNumber, int row, int earlier);
  // A fresh output number, tagged.
  int NewObjectNumber();
  // The number of a bookmark the program makes (ObjectNumberMap::NewItemNumber).
  int NewItemNumber();
  void ReleaseObjectNumber(int taggedNumber);
  int NewRow();
  void FreeRow(int row);
  void ClearRow(int minimumSize);
  void ForgetNumber(int number, int row);
  // Makes `number` translate to whatever `with` translates to in the row.
  void ShareNumber(int number, int row, int with);
  // A new row remembered as the one of input, for ReleaseOutputMap.
  int NewRowFor(const PdfFile* input);
  // The row remembered for input; 0 when none.
  int RowOf(const PdfFile* input) const;
  // Null before Create and after Close.
  ObjectNumberMap* NumberMap() const { return m_numbers.get(); }
  // One more than the highest output number allocated so far.
  int ObjectCount() const override;

  // --- writing ---
  // Raw output; null data or a negative length, or no file, sets lastError
  // 1009.
  bool WriteBytes(const char* data, int length) override;
  bool WriteSeparated(bool blank, std::string_view text) override;
  // The keyword that begins a stream's data, after its dictionary. In a
  // compact output the object begun in an object stream is a stream, so it
  // moves to the file first.
  bool WriteStreamKeyword();
  // Writes "N 0 obj" (and the file header before the first object) and
  // records the offset. WrittenTwice when the number was written before;
  // NullArgument for a number that translates to 0.
  bool BeginObject(int number, int row);
  // Header, value, stream data and endobj of holder, references translated
  // through row; a holder without a number gets a new one.
  bool WriteObject(PdfObject& holder, int row);
  // Encrypts every string and stream written from here on, and writes the
  // encryption dictionary at close; null (the default) writes them plain.
  // The cipher outlives the output's writing.
  void SetEncryption(OutputCipher* cipher);
  OutputCipher* streamCipher() const { return m_streamCipher; }
  // Inside an object stream the object's own strings are written as they
  // are; the stream that holds them is treated as a whole.
  bool InObjectStream() const;
  bool EndObj() override;
  bool WriteReference(int objNum, int mapIndex) override;
  // Bytes written to the output so far.
  int64_t Position() const { return m_position; }
  // Offset at which output number n was begun, 0 when not written.
  int64_t OffsetOf(int n) const {
    const int plain = n % kTagged;
    return plain > 0 ? m_offsets.Get(static_cast<size_t>(plain)) : 0;
  }
  // Whether the translation of objNum (row mapIndex) was written; the
  // output keeps its offsets apart from the reading index.
  bool ObjectExists(int objNum, int mapIndex) {
    return OffsetOf(objNum >= kTagged ? objNum : RefNum(objNum, mapIndex)) != 0;
  }
  // A reference to page index (the page list holds output numbers), or the
  // index itself as an integer when it is outside the list.
  bool WritePageRef(int index);

  // --- version ---
  // The version the output must declare at least, in tenths (15 for 1.5,
  // 20 for 2.0); the highest asked for wins, and never less than 1.4 is
  // declared. Versions other than 1.0 to 1.7 and 2.0 are ignored.
  void RequireVersion(int tenths);
  int Version() const { return m_version; }

  // --- page tree, threads, outline root, catalog ---
  // Registers one page and returns the tagged number of its /Parent.
  int AddPage(int number);
  // Appends a kid of the lowest tree level and returns the tagged number of
  // the /Pages node that will hold it; 0 (lastError NullArgument) on an allocation
  // fault.
  int AddPageLeaf(int number, int count);
  // Lists an article thread (tagged or plain output number) in /Threads.
  void AddThread(int number);
  // Allocates the outline root and stores /Outlines in the catalog; with
  // setPageMode also /PageMode /UseOutlines unless a page mode is there.
  // 0 (lastError NotReadable) when called a second time.
  int CreateOutlines(bool setPageMode);
  // Entries the catalog will carry besides /Type and /Pages.
  PdfValue& Catalog();

  // Where the page list stands, so that the pages of an input found
  // unreadable after they were copied can be taken out of the tree again.
  struct PageMark {
    size_t leaves = 0;
    size_t parents = 0;
    int pages = 0;
  };
  PageMark MarkPages() const { return PageMark{m_leaves.size(), m_parents.size(), pages.count()}; }
  // The pages registered after mark leave the page list and the tree; their
  // objects stay in the file, unreferenced.
  void DropPagesSince(const PageMark& mark);

  const std::vector<PageLeaf>& pageLeaves() const { return m_leaves; }
  const std::vector<int>& parentNodes() const { return m_parents; }
  int pageCount() const { return pages.count(); }

  // --- close ---
  // Page tree, /Threads and catalog.
  virtual void WritePageTree();
  // The entries of the catalog dictionary, one per line; an entry whose
  // value is an empty dictionary is left out.
  virtual void WriteCatalogEntries();
  // false when "xref" cannot be written, else the result of the last line.
  virtual bool WriteXrefAndTrailer();
  virtual void WriteFormResources() {}
  // Frees the translation row kept for input (row 0 is never freed).
  virtual void ReleaseOutputMap(PdfFile* input);
  // Closing in writing mode finishes the output (FinishOutput); an output
  // that writes more at close does so before it calls this one.
  void BeforeClose() override;
  // Page tree, cross-reference table and trailer, then the writing tables
  // are freed.
  void FinishOutput();

  // Output numbers of the outline root and of /Threads; 0 until made.
  int outlinesNum = 0;
  int threadsNum = 0;
  // Output numbers (tagged or plain) for the trailer; 0 = none.
  int infoNumber = 0;
  int encryptNumber = 0;
  int rootNumber = 0;
  // Tagged number of the page-tree root once it is written.
  int pagesRootNumber = 0;

 protected:
  // Writes one /Pages node; parent 0 for the root.
  bool WritePagesNode(int number, const int* kids, int kidCount, int count, int parent);
  void WriteThreads();
  void WriteCatalog();

 private:
  friend class CompactWriter;
  // The version line and the binary comment, before the first object.
  bool WriteHeaderOnce();
  // WriteSeparated without, and with, the compact writer, which may take
  // the token into the open object stream.
  bool WriteSeparatedToFile(bool blank, std::string_view text);
  bool WriteSeparatedCompact(bool blank, std::string_view text);
  void MakeFileId();
  // Puts a version above 1.4 over the header's digits once the file is
  // written; where the output cannot be written over (a pipe), the catalog
  // declares it instead (see WriteCatalog).
  void WriteVersion();
  bool VersionInCatalog() const;
  // The stream part of WriteObject with m_streamCipher: the dictionary with
  // the encrypted length, then the encrypted data.
  bool WriteEncryptedStream(PdfValue& value, int mapIndex);
  void WriteEncryptDict();
  ObjectNumberMap& Numbers();

  std::unique_ptr<ObjectNumberMap> m_numbers;
  OffsetTable m_offsets;
  std::vector<PageLeaf> m_leaves;
  std::vector<int> m_parents;  // tagged numbers of the lowest /Pages nodes
  ZRArray<int> m_threads{100};
  std::unordered_set<int> m_threadSet;
  std::unordered_map<const PdfFile*, int> m_inputRows;
  int64_t m_position = 0;
  int m_version = kBaseVersion;
  // What the header says as it was written.
  int m_headerVersion = kBaseVersion;
  // The output stream as a FileStream, for the inline write of small
  // tokens; looked up again whenever the stream changes.
  const ByteStream* m_streamSeen = nullptr;
  FileStream* m_fileStream = nullptr;
  OutputCipher* m_streamCipher = nullptr;
  // Encrypts the large streams of an encrypted output on other threads;
  // made with the first such stream.
  std::unique_ptr<StreamSealer> m_sealer;
  bool m_sealerTried = false;
  std::unique_ptr<CompactWriter> m_compact;
  bool m_wantCompact = false;
  // Set while the output translates a number whose every written place it
  // can follow.
  bool m_tracking = false;
  // The next object begun may be written once for several.
  bool m_nextShareable = false;
  // The next object begun stands in the file, never in an object stream.
  bool m_nextInFile = false;
  int m_minorVersion = 4;
};
