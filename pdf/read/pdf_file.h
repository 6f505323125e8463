// Base of every document: the input file and its cross-reference index, the
// trailer facts, a clone of the catalog, the page list and the last error.
// The output document (writing mode) and the inputs that are copied from
// derive from it in the writing layer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/byte_stream.h"
#include "base/dyn_string.h"
#include "base/zr_array.h"
#include "pdf/read/object_decryptor.h"
#include "pdf/read/page_tree.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/object_resolver.h"
#include "pdf/syntax/raw_input.h"
#include "pdf/syntax/token_writer.h"

class XrefStream;

// Closed, reading an input, or writing the output document.
enum class FileMode : uint8_t { Closed, Reading, Writing };
// What FileType() tells: an input whose pages are copied (a PDFInput of the
// writing layer) or any other document.
enum class FileKind : uint8_t { Document, Input };

class PdfFile : public TokenWriter, public RawInput, public ObjectResolver {
 public:
  // Object numbers must stay below the tag of output numbers.
  static constexpr int kMaxObjects = kTagged;

  PdfFile();
  ~PdfFile() override;
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // --- operations the document classes override ---
  bool WriteBytes(const char* data, int length) override;
  virtual int PageObjectNumber(int index);
  virtual int ObjectCount() const { return objectCount; }
  virtual FileKind FileType() const { return FileKind::Document; }
  virtual std::unique_ptr<ByteStream> CreateStream();
  virtual std::unique_ptr<PdfObject> NewObject(int typeCode, std::unique_ptr<PdfValue> value,
                                               int objNum, int generation);
  virtual void OnTrailer(PdfValue& /*trailer*/) {}
  virtual void OnCatalog(PdfValue& /*catalog*/) {}
  virtual void BeforeClose() {}
  virtual void AfterClose() {}
  // Writing mode (the output document): the base writes nothing.
  virtual bool BeginObject(int /*number*/, int /*row*/) { return false; }
  virtual int NewObjectNumber() { return 0; }
  virtual void FinishOutput() {}

  // --- opening and reading ---
  bool Open(const char* path);
  bool ReadDocument();
  std::unique_ptr<PdfValue> ReadXref(int64_t offset);
  // A classic table section met along the /Prev chain of a cross-reference
  // stream (an update saved with a stream over a file with tables): its "n"
  // entries in the order listed, its /Size, and the /Prev and /XRefStm of
  // its trailer.
  struct TableSection {
    std::vector<std::pair<int, int64_t>> entries;
    int size = 0;
    int64_t prev = 0;
    int64_t xrefStm = 0;
  };
  // False when no table starts at offset.
  bool ReadTableSection(int64_t offset, TableSection& section);
  bool Close();
  int64_t Tell();
  void Seek(int64_t position);
  bool SeekObject(int objNum);
  int ReadRaw(unsigned char* buffer, int n) override;
  bool InputAtEnd() override;
  const unsigned char* InputView(int64_t* available) override;
  bool ObjectExists(int objNum, int mapIndex);
  // Offset of objNum in the classic index, 0 when none.
  int64_t IndexOffset(int objNum) const;
  std::unique_ptr<PdfObject> ReadObject(int objNum);
  // For an object whose cross-reference entry led to another object or to
  // none: moves the input to where an index rebuilt from a scan of the file
  // (made on the first need) puts objNum. False when that index holds no
  // other place in the file for it.
  bool SeekRebuilt(int objNum);
  // The same for an object that no entry leads to: when a cross-reference
  // stream lists it (and its object stream failed), or when a damaged
  // table may have lost its entry.
  bool SeekLostObject(int objNum);
  bool ReadFromObjectStream(int objNum, PdfObject& holder);
  // The page object number of a destination object written as "[P G R ...]"
  // or "<< /D [P G R ...] ... >>" in the document's own text, matched on its
  // bytes; 0 when the object has any other shape (or lies in an object
  // stream, or the document is encrypted or not in memory) and has to be
  // read in full.
  int DestinationPageOf(int objNum);
  // While set, objects read leave their stream data in the input's mapped
  // bytes instead of copying it: for reads whose values are dropped before
  // the document is closed.
  bool borrowStreams = false;
  bool CollapseIndirectNumbers(PdfValue* value, int depth = 0);
  std::unique_ptr<PdfValue> ResolveObject(int objNum, int* foundNum) override;
  void DecryptHolder(PdfObject& holder);
  bool Encrypted() const { return encryptNum != 0; }
  // Reads the catalog again (decrypted, once a password authenticated) and
  // takes over the numbers it names.
  bool ReloadCatalog();

  // --- page list ---
  // The pages of the page tree, listed on first use.
  const PageTree& Tree();
  // The holder of a page-tree node or page for the tree's reading: one this
  // document keeps, or one read into temporary.
  virtual PdfObject* TreeNode(int number, std::unique_ptr<PdfObject>& temporary);
  // The object number of the page tree's root; 0 when there is none.
  virtual int TreeRoot() { return pagesRootNum; }
  int PageIndexOf(int objNum);
  // Registers the page `number` at the page cursor (appends, or checks the
  // entry when the list was filled before) and advances the cursor.
  void AddPageNumber(int number, int row);

  // --- fields ---
  DynString fileName;
  DynString version;
  DynString fileId[2];
  FileMode mode = FileMode::Closed;
  int rootNum = 0;
  int infoNum = 0;
  int encryptNum = 0;  // -1 for an /Encrypt dictionary given directly
  std::unique_ptr<PdfValue> encryptDict;
  std::unique_ptr<ByteStream> stream;
  int headerOffset = 0;  // bytes before "%PDF-" in reading mode
  int objectCount = 0;
  std::vector<int64_t> m_index;
  std::unique_ptr<XrefStream> xrefStream;
  ZRArray<int> pages{200};
  int pageCursor = 0;
  std::unique_ptr<PdfValue> catalog;
  int pagesRootNum = 0;
  int outlinesNum = 0;
  int threadsNum = 0;
  int namesDestsNum = 0;
  int destsNum = 0;
  PdfValue* acroForm = nullptr;  // inside catalog, not owned
  std::unique_ptr<PdfObject> objectFactory;
  std::unique_ptr<ObjectDecryptor> decryptor;
  int serial = 0;

  static int NextSerial();

 protected:
  // Header found: the cross-reference from "startxref" on, the trailer and
  // the catalog.
  bool OpenThroughXref();
  // The same from an index rebuilt by scanning the file.
  bool OpenRebuilt();
  // The trailer facts and the catalog.
  bool TakeTrailer(std::unique_ptr<PdfValue> trailer);
  bool PagesRootReadable();
  void ClearIndex();
  XrefStream* Rebuilt();
  std::unique_ptr<XrefStream> m_rebuilt;
  bool m_rebuildTried = false;
  // A table entry was damaged: the entries behind it are lost.
  bool m_tableDamaged = false;

  void ResetForOpen();
  PageTree m_pageTree;
  void AdoptCatalog(std::unique_ptr<PdfValue> clone);
  bool FailOpen(FailureReason reason);
};
