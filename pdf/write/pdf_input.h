// An input document whose pages are copied into an output: its page-tree
// walk, the copy bookkeeping (copied and on-hold flags, holder cache,
// program objects) and the named-destination lookups.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/read/object_cache.h"
#include "pdf/read/pdf_file.h"

class PdfOutput;
class CopyHook;
class NamedDestRegister;

// Where AddRef puts the new reference in the array.
enum class RefPlacement { Prepend, Append };

// The pages a forward copy takes: `first` to `last`, counted from 1; a
// `last` of -1 runs to the end of the tree.
struct CopyRange {
  int first = 1;
  int last = -1;
};

// A page the walk hands on: its holder, and the holder's ownership when the
// walk read the page for this step alone (empty when the cache holds it).
// Whoever keeps the page beyond the step takes `owned` (see PDFInput::Keep).
struct PageLeaf {
  PdfObject& page;
  std::unique_ptr<PdfObject> owned;
};

class PDFInput : public PdfFile, public ObjectCache {
 public:
  // A stream of at least this many bytes read in place from a mapped input
  // gives its pages back once it is written.
  static constexpr int kLetGoStreamBytes = 64 << 10;

  PDFInput();
  ~PDFInput() override;

  FileKind FileType() const override { return FileKind::Input; }
  int PageObjectNumber(int index) override;
  void BeforeClose() override;

  // --- copying pages ---
  bool BeginCopy(PdfOutput* output, CopyRange wanted);
  bool CopyPages(PdfOutput* output, int from, int to);
  virtual bool ReadPageNode(int number);
  // Walks the kids of a /Pages node and writes it; false when the node was
  // not written, so that the node listing it must drop it.
  virtual bool ReadPagesKids(PdfObject& node);
  virtual void OnPageLeaf(PageLeaf& leaf);
  virtual bool AcceptPage(PdfObject& /*page*/) { return true; }
  // The page at `index` (from 0) in the page tree's list, kept in the
  // cache, with the nodes above it linked as its parents.
  PdfObject* PageByIndex(int index);
  PdfObject* TreeNode(int number, std::unique_ptr<PdfObject>& temporary) override;
  int TreeRoot() override;
  // /Count of the page-tree root, read through a reference; 0 when none.
  int PageCount();
  // Moves a page the walk read for one step into the holder cache so that
  // it outlives the step; returns it.
  PdfObject* Keep(PageLeaf& leaf);
  void DetachOutput();

  // --- copy bookkeeping ---
  int TotalObjects() const { return ObjectCount() + static_cast<int>(m_programObjects.size()); }
  bool CanCopy(int number) const;
  void MarkCopied(int number, int value = 1);
  bool IsCopied(int number) const;
  bool OnHold(int number) const;
  void SetOnHold(int number, bool hold);
  // The holder of `number` from the cache, read and kept there on first use.
  PdfObject* Fetch(int number) final;
  PdfObject* Cached(int number) const final;
  // Moves the holder out of the cache's keeping; the cache keeps a pointer.
  PdfObject* NewProgramObject(std::unique_ptr<PdfValue> value);
  void CopyHeldObjects();
  void ForgetIfCopied(int number);
  // Whether the walk took `number`, an object without /Type, for a page: a
  // copy that reads it afresh finds no /Type and must still not write it.
  // A page of the listed tree counts before its own copy reaches it;
  // another page naming it first would write it as a plain object, outside
  // the output's page tree.
  bool TakenForPage(int number) const {
    return m_takenForPages.count(number) != 0 || ListedAsPage(number);
  }
  // Whether the page `number` reached the output.
  virtual bool PageCopied(int number) const { return IsCopied(number); }
  // Writes one copied object through this input's row, unless a copy hook
  // takes it; the hooks see it before and after.
  bool WriteCopied(PdfObject& holder);
  // Installs a hook on the copy of this input's objects; hooks run in the
  // order they were added and must outlive the copy. Null is ignored.
  void AddCopyHook(CopyHook* hook);
  // False when a copy hook keeps the copy walk out of holder.
  bool MayEnter(const PdfObject& holder) const;
  // Adds a reference to `number` to the array under `key` of the page.
  void AddRef(PdfObject& page, int key, int number, RefPlacement placement);
  int AddContentRef(PdfObject& page, RefPlacement placement, int number);

  // --- named destinations ---
  std::unique_ptr<PdfValue> LookupNamedDest(const char* name);
  // The output page of a page of this input (by object number); -1 when
  // it was not copied.
  using OutputPageOf = std::function<int(int page)>;
  // Registers the named destinations below `node` (the input's tree when
  // 0) whose pages were copied.
  void CopyNamedDests(NamedDestRegister* target, int node, const OutputPageOf& outputPageOf);
  int DestTreeRoot();

  // Numbers of the catalog's /Outlines, /Threads and /Dests; of the /Dests
  // name tree, -1 when /Names has none by reference. 0 when none.
  int outlinesNum = 0;
  int threadsNum = 0;
  int namesDestsNum = 0;
  int destsNum = 0;

  PdfOutput* output = nullptr;
  int row = 0;
  // The range of the copy BeginCopy runs; a page import may end it sooner.
  CopyRange range;
  PdfObject* head = nullptr;
  bool subtreeMode = false;
  // The page a failed copy did not find (see NoteTreeFailure).
  int missingPage = 0;
  // Numbers written by the page walk of this input; append through
  // ListCopied so that ForgetIfCopied can test membership by flag.
  ZRArray<int> copiedList{100};

 protected:
  std::unique_ptr<PdfObject> ReadAfresh(int number, bool checked) final;
  void OnCatalog(PdfValue* catalog) override;
  void Attach(PdfOutput* target);
  void ResetCopyState();

 private:
  bool ReadPageNodeAt(int number, int nesting);
  // A /Pages dictionary given directly in the catalog becomes an object of
  // this input's own, so that it is walked like any node.
  void AdoptDirectPagesRoot();
  // After a copy failed without any other error: lastError says why.
  void NoteTreeFailure(int page);
  PdfObject* StepToNextLeaf(PdfObject* page);

  // Gives a leaf without /Type the /Type of the page it is copied as.
  void TakeForPage(PdfObject& leaf);
  void ListCopied(int number);
  bool Listed(int number) const;

  std::vector<CopyHook*> m_hooks;
  std::vector<uint8_t> m_copied;
  // Flags of the numbers in copiedList.
  std::vector<uint8_t> m_listed;
  std::vector<uint8_t> m_onHold;
  std::vector<std::unique_ptr<PdfObject>> m_cache;
  int m_highestFetched = 0;
  std::vector<std::unique_ptr<PdfObject>> m_programObjects;
  // Leaves kept by Keep whose numbers lie beyond the index (a
  // damaged file's objects past its /Size): the cache has no place for them.
  std::vector<std::unique_ptr<PdfObject>> m_keptBeyondIndex;
  int m_outputSerial = 0;
  bool m_hasFlags = false;
  PdfObject* m_lookupPage = nullptr;
  int m_lookupIndex = -1;
  int m_destTreeRoot = 0;
  int m_walkNesting = 0;
  // The nodes the current page-tree walk has entered, with the pages found
  // below each (1 for a page).
  std::unordered_map<int, int> m_walkedNodes;
  std::unordered_set<int> m_takenForPages;
};
