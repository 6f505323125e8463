// Base of every document: the input file, its cross-reference index
// (XrefTable) and the reader of its objects (ObjectReader), the trailer
// facts, a clone of the catalog, the page list and the last error. It only
// reads: the output document, which derives from it in the writing layer
// together with the token writer, carries the writing side itself, as do
// the inputs that are copied from their copy bookkeeping.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/byte_stream.h"
#include "base/dyn_string.h"
#include "base/zr_array.h"
#include "pdf/read/object_reader.h"
#include "pdf/read/page_tree.h"
#include "pdf/read/pdf_object.h"
#include "pdf/read/xref_table.h"
#include "pdf/syntax/error_slot.h"
#include "pdf/syntax/object_resolver.h"
#include "pdf/syntax/raw_input.h"
#include "pdf/syntax/token_writer.h"

// Closed, reading an input, or writing the output document.
enum class FileMode : uint8_t { Closed, Reading, Writing };
// What FileType() tells: an input whose pages are copied (a PDFInput of the
// writing layer) or any other document.
enum class FileKind : uint8_t { Document, Input };

class PdfFile : public RawInput, public ObjectResolver, public virtual ErrorSlot {
 public:
  // Output numbers travel as n + kTagged; object numbers stay below it.
  static constexpr int kTagged = TokenWriter::kTagged;
  static constexpr int kMaxObjects = kTagged;

  PdfFile();
  ~PdfFile() override;
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // --- operations the document classes override ---
  // The number the page list holds for object `number` of `row`: the
  // object's own in an input; the output translates it.
  virtual int RefNum(int number, int /*row*/) { return number; }
  virtual int PageObjectNumber(int index);
  virtual int ObjectCount() const { return objectCount; }
  virtual FileKind FileType() const { return FileKind::Document; }
  virtual std::unique_ptr<ByteStream> CreateStream();
  // Called by Close while the document is open, before anything is freed.
  virtual void BeforeClose() {}

  // --- opening and reading ---
  bool Open(const char* path);
  bool ReadDocument();
  bool Close();
  int64_t Tell();
  void Seek(int64_t position);
  int ReadRaw(unsigned char* buffer, int n) override;
  bool InputAtEnd() override;
  const unsigned char* InputView(int64_t* available) override;
  void LetGoOfView(const unsigned char* from, size_t n) override;
  // Offset of objNum in the classic index, 0 when none.
  int64_t IndexOffset(int objNum) const { return xref.IndexOffset(objNum); }
  // Object objNum, decrypted; null when it cannot be read.
  std::unique_ptr<PdfObject> ReadObject(int objNum) { return reader.ReadObject(objNum); }
  std::unique_ptr<PdfValue> ResolveObject(int objNum, int* foundNum) override {
    return reader.ResolveObject(objNum, foundNum);
  }
  bool Encrypted() const { return encryptNum != 0; }
  // Completes the open of an encrypted document once a password gave its
  // key, the reader's decryptor installed: until then only the trailer and
  // the encryption dictionary were read, since the catalog and anything
  // else may lie in an object stream, which is encrypted as a whole. Drops
  // what was decoded without the key, reads the catalog and takes over the
  // numbers it names. An index that does not lead to a catalog and page
  // tree, or that a scan of the file made before the key (its object
  // streams unread), gives way to a scan made with it. False, lastError
  // set, when no catalog can be read.
  bool OpenDecrypted();

  // --- page list ---
  // The pages of the page tree, listed on first use.
  const PageTree& Tree();
  // Whether number is one of the pages of the tree, once it was listed.
  bool ListedAsPage(int number) const {
    return m_pageTree.read() && m_pageTree.IndexOf(number) >= 0;
  }
  // The holder of a page-tree node or page for the tree's reading: one this
  // document keeps, or one read into temporary.
  virtual PdfObject* TreeNode(int number, std::unique_ptr<PdfObject>& temporary);
  // Reads page-tree nodes through TreeNode, for the walks of the tree.
  PageTree::NodeReader TreeReader();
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
  // Bytes before "%PDF-" in reading mode; -1 for a file without a header.
  int headerOffset = 0;
  int objectCount = 0;
  XrefTable xref;
  ObjectReader reader;
  ZRArray<int> pages{200};
  int pageCursor = 0;
  std::unique_ptr<PdfValue> catalog;
  int pagesRootNum = 0;
  int serial = 0;

  static int NextSerial();

 protected:
  // Header found: the cross-reference from "startxref" on, the trailer and
  // the catalog.
  bool OpenThroughXref();
  // The same from an index rebuilt by scanning the file.
  bool OpenRebuilt();
  // The trailer facts and, unless the document is encrypted, the catalog.
  bool TakeTrailer(std::unique_ptr<PdfValue> trailer);
  // Reads the catalog rootNum names (decrypted once there is a key) and
  // takes it over.
  bool ReadCatalog();
  // An encrypted document's index rebuilt from a scan made with its key;
  // the encryption facts stay those the key was made from. Whether it
  // leads to a catalog and page tree.
  bool RebuildWithKey();
  bool PagesRootReadable();
  // Whether "%PDF-" occurs anywhere in the input.
  bool HeaderAnywhere();
  // Whether a trailer's /Encrypt value is, or leads to, an encryption
  // dictionary: one of the Standard handler, or of another that states /V.
  bool EncryptCounts(const PdfValue& entry);
  // The index and the trailer facts, as before the first read.
  void ClearIndex();

  void ResetForOpen();
  PageTree m_pageTree;
  // The index in use was rebuilt from a scan before the document's key
  // was known: it lacks the members of the object streams.
  bool m_scannedWithoutKey = false;
  void AdoptCatalog(std::unique_ptr<PdfValue> clone);
  // Told whenever a catalog is taken over, and with null whenever the
  // document is left without one: the layers above take the numbers they
  // need from it.
  virtual void OnCatalog(PdfValue* /*catalog*/) {}
  bool FailOpen(FailureReason reason);
};
