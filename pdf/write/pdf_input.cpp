#include "pdf/write/pdf_input.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "base/diag.h"
#include "pdf/read/destination_bytes.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/write/copy_hook.h"
#include "pdf/write/named_dest_register.h"
#include "pdf/write/object_copier.h"
#include "pdf/write/page_boxes.h"
#include "pdf/write/pdf_output.h"
#include "pdf/write/sorted_tree_reader.h"

namespace {

std::unique_ptr<PdfValue> TaggedReference(int tagged) {
  return PdfValue::MakeReference(tagged);
}

}  // namespace

PDFInput::PDFInput() = default;

PDFInput::~PDFInput() = default;

void PDFInput::OnCatalog(PdfValue* root) {
  outlinesNum = threadsNum = destsNum = namesDestsNum = 0;
  if (!root) return;
  if (PdfValue* v = root->Get(kOutlines); v && v->kind == ValueKind::Reference)
    outlinesNum = v->number;
  if (PdfValue* v = root->Get("/Threads"); v && v->kind == ValueKind::Reference)
    threadsNum = v->number;
  if (PdfValue* v = root->Get("/Dests"); v && v->kind == ValueKind::Reference) destsNum = v->number;
  if (PdfValue* names = root->Get("/Names")) {
    std::unique_ptr<PdfObject> held;
    PdfValue* dict = names;
    if (names->kind == ValueKind::Reference) {
      held = std::make_unique<PdfObject>(this);
      dict = held->Read(this, names->number) ? held->value.get() : nullptr;
    }
    if (dict && dict->IsDictionary()) {
      PdfValue* dests = dict->Get("/Dests");
      namesDestsNum = dests && dests->kind == ValueKind::Reference ? dests->number : -1;
    }
  }
}

void PDFInput::BeforeClose() {
  DetachOutput();
  ResetCopyState();
  PdfFile::BeforeClose();
}

void PDFInput::ResetCopyState() {
  std::vector<uint8_t>().swap(m_copied);
  std::vector<uint8_t>().swap(m_onHold);
  std::vector<std::unique_ptr<PdfObject>>().swap(m_cache);
  std::vector<std::unique_ptr<PdfObject>>().swap(m_programObjects);
  m_highestFetched = 0;
  m_hasFlags = false;
  m_lookupPage = nullptr;
  m_lookupIndex = -1;
  m_destTreeRoot = 0;
  std::unordered_map<int, int>().swap(m_walkedNodes);
  std::unordered_set<int>().swap(m_takenForPages);
  head = nullptr;
  copiedList.Release();
  std::vector<uint8_t>().swap(m_listed);
}

void PDFInput::DetachOutput() {
  if (output) output->ReleaseOutputMap(this);
  output = nullptr;
}

void PDFInput::Attach(PdfOutput* target) {
  if (m_hasFlags && target && target->serial != m_outputSerial) {
    std::vector<uint8_t>().swap(m_copied);
    std::vector<uint8_t>().swap(m_onHold);
    m_hasFlags = false;
  }
  output = target;
  m_outputSerial = target ? target->serial : 0;
  head = nullptr;
  m_lookupPage = nullptr;
  m_lookupIndex = -1;
}

// --- copy bookkeeping -------------------------------------------------------

bool PDFInput::CanCopy(int number) const {
  if (number <= 0) return false;
  int total = TotalObjects();
  if (number < total) return !IsCopied(number);
  return number < total + static_cast<int>(m_programObjects.size());
}

bool PDFInput::IsCopied(int number) const {
  return number > 0 && static_cast<size_t>(number) < m_copied.size() &&
         m_copied[static_cast<size_t>(number)] != 0;
}

void PDFInput::MarkCopied(int number, int value) {
  if (number < 1 || number >= TotalObjects()) return;
  size_t n = static_cast<size_t>(number);
  if (n >= m_copied.size()) {
    if (value == 0) return;
    m_copied.resize(std::max(n + 1, m_copied.size() * 2), 0);
  }
  m_copied[n] = static_cast<uint8_t>(value);
}

bool PDFInput::OnHold(int number) const {
  return number > 0 && static_cast<size_t>(number) < m_onHold.size() &&
         m_onHold[static_cast<size_t>(number)] != 0;
}

void PDFInput::SetOnHold(int number, bool hold) {
  if (number < 1 || number >= TotalObjects()) return;
  size_t n = static_cast<size_t>(number);
  if (n >= m_onHold.size()) {
    if (!hold) return;
    m_onHold.resize(std::max(n + 1, m_onHold.size() * 2), 0);
  }
  m_onHold[n] = hold ? 1 : 0;
}

PdfObject* PDFInput::Cached(int number) const {
  if (number <= 0) return nullptr;
  if (number >= ObjectCount()) {
    size_t i = static_cast<size_t>(number - ObjectCount());
    return i < m_programObjects.size() ? m_programObjects[i].get() : nullptr;
  }
  size_t n = static_cast<size_t>(number);
  return n < m_cache.size() ? m_cache[n].get() : nullptr;
}

std::unique_ptr<PdfObject> PDFInput::ReadAfresh(int number, bool checked) {
  if (checked && (number <= 0 || number >= ObjectCount())) return nullptr;
  return ReadObject(number);
}

PdfObject* PDFInput::Fetch(int number) {
  if (PdfObject* held = Cached(number)) return held;
  if (number <= 0 || number >= ObjectCount() || mode != FileMode::Reading) return nullptr;
  std::unique_ptr<PdfObject> holder = ReadObject(number);
  if (!holder) return nullptr;
  size_t n = static_cast<size_t>(number);
  if (n >= m_cache.size()) m_cache.resize(std::max(n + 1, m_cache.size() * 2));
  m_cache[n] = std::move(holder);
  m_highestFetched = std::max(m_highestFetched, number);
  return m_cache[n].get();
}

PdfObject* PDFInput::NewProgramObject(std::unique_ptr<PdfValue> value) {
  auto holder = std::make_unique<PdfObject>(kKindOther, std::move(value), this);
  holder->objNum = TotalObjects();
  m_programObjects.push_back(std::move(holder));
  return m_programObjects.back().get();
}

void PDFInput::AddCopyHook(CopyHook* hook) {
  if (hook) m_hooks.push_back(hook);
}

bool PDFInput::MayEnter(const PdfObject& holder) const {
  for (const CopyHook* hook : m_hooks)
    if (!hook->MayEnter(holder)) return false;
  return true;
}

bool PDFInput::WriteCopied(PdfObject& holder) {
  if (!output) return false;
  for (CopyHook* hook : m_hooks) hook->BeforeWrite(holder, *this);
  bool written = false;
  for (CopyHook* hook : m_hooks)
    if ((written = hook->Divert(holder, *this, row))) break;
  if (!written) written = output->WriteObject(holder, row);
  for (auto hook = m_hooks.rbegin(); hook != m_hooks.rend(); ++hook)
    (*hook)->AfterWrite(holder, *this);
  // The data of a long stream, read in place from a mapped input, was
  // written: the pages it filled need not stay with the process while the
  // rest of the input is copied.
  const PdfValue* value = holder.value.get();
  if (value && !value->ownedStream() && value->StreamSize() >= kLetGoStreamBytes)
    LetGoOfView(reinterpret_cast<const unsigned char*>(value->StreamBytes()),
                static_cast<size_t>(value->StreamSize()));
  return written;
}

void PDFInput::ListCopied(int number) {
  copiedList.Append(number);
  if (number <= 0) return;
  size_t n = static_cast<size_t>(number);
  if (n >= m_listed.size()) m_listed.resize(std::max(n + 1, m_listed.size() * 2), 0);
  m_listed[n] = 1;
}

bool PDFInput::Listed(int number) const {
  // A flag per number instead of a search of the list, which grows with
  // every page copied.
  if (number <= 0) return copiedList.IndexOf(number) >= 0;
  size_t n = static_cast<size_t>(number);
  return n < m_listed.size() && m_listed[n] != 0;
}

void PDFInput::ForgetIfCopied(int number) {
  if (!output || !Listed(number)) return;
  output->ForgetNumber(number, row);
}

void PDFInput::CopyHeldObjects() {
  std::vector<int> remembered;
  int limit = std::min(m_highestFetched, ObjectCount() - 1);
  for (int i = 1; i <= limit; ++i) {
    size_t n = static_cast<size_t>(i);
    if (n >= m_cache.size() || !m_cache[n] || !OnHold(i)) continue;
    PdfObject* holder = m_cache[n].get();
    if (IsCopied(i)) {
      DiagPrintf("should not have copied obj on hold\n");
    } else if (WriteCopied(*holder)) {
      ListCopied(i);
      bool taken = false;
      for (CopyHook* hook : m_hooks) taken = hook->AfterHeldWrite(*holder, *this, row) || taken;
      if (taken && holder->value && holder->value->dict) holder->value->dict->RemoveEntry(kKids);
      // Marked while its own graph is walked, so that references back to it
      // do not write it a second time.
      MarkCopied(i, 1);
      ObjectCopier copier(this, output, false);
      copier.CopyFrom(holder);
      remembered.push_back(i);
    }
    m_cache[n].reset();
    SetOnHold(i, false);
  }
  for (auto it = remembered.rbegin(); it != remembered.rend(); ++it) {
    output->ForgetNumber(*it, row);
    MarkCopied(*it, 0);
  }
}

void PDFInput::AddRef(PdfObject& page, int key, int number, RefPlacement placement) {
  PdfValue* dict = page.value.get();
  if (!dict || !dict->IsDictionary()) return;
  PdfValue* entry = dict->Get(key);
  if (!entry) {
    std::unique_ptr<PdfValue> array = PdfValue::MakeArray();
    array->AppendElement(PdfValue::MakeReference(number));
    dict->SetEntry(key, std::move(array));
    return;
  }
  if (entry->kind == ValueKind::Reference) {
    PdfObject* held = Fetch(entry->number);
    if (held && held->value && held->value->IsArray()) {
      entry = held->value.get();
    } else {
      int old = entry->number;
      std::unique_ptr<PdfValue> array = PdfValue::MakeArray();
      if (placement == RefPlacement::Append) {
        array->AppendElement(PdfValue::MakeReference(old));
        array->AppendElement(PdfValue::MakeReference(number));
      } else {
        array->AppendElement(PdfValue::MakeReference(number));
        array->AppendElement(PdfValue::MakeReference(old));
      }
      dict->SetEntry(key, std::move(array));
      return;
    }
  }
  if (entry->IsArray()) {
    if (placement == RefPlacement::Append) {
      entry->AppendElement(PdfValue::MakeReference(number));
    } else {
      std::unique_ptr<PdfValue> added = PdfValue::MakeReference(number);
      added->m_nextEl = std::move(entry->first);
      entry->first = std::move(added);
      ++entry->number;
    }
    return;
  }
  DiagPrintf("Unexpected type encountered during AddEntry\n");
}

int PDFInput::AddContentRef(PdfObject& page, RefPlacement placement, int number) {
  if (number == 0 && output) number = output->NewObjectNumber();
  AddRef(page, kContents, number, placement);
  return number;
}

// --- page-tree walk ---------------------------------------------------------

bool PDFInput::BeginCopy(PdfOutput* target, CopyRange wanted) {
  if (!target) return false;
  Attach(target);
  if (!m_hasFlags) {
    m_hasFlags = true;
    if (row == 0) output->ClearRow(ObjectCount());
  }
  pageCursor = 0;
  range = wanted;
  m_walkNesting = 0;
  m_walkedNodes.clear();
  AdoptDirectPagesRoot();
  ForgetIfCopied(pagesRootNum);
  bool ok = ReadPageNode(pagesRootNum);
  // A tree that promised pages but had none in the range copied nothing.
  if (ok && pageCursor < range.first) {
    DiagPrintf("no page %d in the page tree\n", range.first);
    ok = false;
  }
  if (!ok && !lastError && (!output || !output->lastError)) NoteTreeFailure(range.first);
  return ok && !lastError;
}

void PDFInput::NoteTreeFailure(int page) {
  // The code tells what failed where no system error does: a root that
  // cannot be read or that promised pages none of which could be reached,
  // a root without count or kids, or a page the tree does not have.
  missingPage = page;
  PdfObject* root = pagesRootNum > 0 ? Fetch(pagesRootNum) : nullptr;
  if (!root || !root->value || !root->value->IsDictionary()) {
    lastError = FailureReason::Catalog;
  } else if (!PageTree::IsLeaf(*root) && !PageTree::HasKids(*root->value) &&
             !root->value->Get(kCount)) {
    lastError = FailureReason::NoPageCount;
  } else if (pageCursor == 0 && PageCount() > 0 && page <= PageCount()) {
    lastError = FailureReason::Catalog;
  } else {
    lastError = FailureReason::BadIndex;
  }
}

bool PDFInput::ReadPageNode(int number) {
  if (m_walkNesting >= PageTree::kMaxDepth) {
    DiagPrintf("page or pages expected\n");
    return false;
  }
  ++m_walkNesting;
  bool ok = ReadPageNodeAt(number, m_walkNesting);
  --m_walkNesting;
  return ok;
}

void PDFInput::TakeForPage(PdfObject& leaf) {
  if (leaf.typeCode == kKindPage) return;
  // A leaf without /Type is taken for the page it stands in for, by every
  // walk that copies it.
  leaf.value->SetEntry(kType, PdfValue::MakeName("/Page"));
  leaf.typeCode = kKindPage;
  m_takenForPages.insert(leaf.objNum);
}

bool PDFInput::ReadPageNodeAt(int number, int /*nesting*/) {
  std::unique_ptr<PdfObject> temporary;
  PdfObject* node = Cached(number);
  // A root given directly in the catalog has no object in the file.
  const bool ownObject = node && number >= ObjectCount();
  if (!ownObject && (!node || node->typeCode != kKindPage)) {
    temporary = ReadObject(number);
    if (!temporary || !temporary->value || !temporary->value->IsDictionary()) return false;
    node = temporary.get();
  }
  if (!node->value || !node->value->IsDictionary()) return false;
  PdfValue* dict = node->value.get();
  // A count given by reference becomes the node's own, as /Kids does below:
  // the walk counts pages down in it and writes the node with it.
  if (PdfValue* count = dict->Get(kCount); count && count->kind == ValueKind::Reference)
    CountOf(*this, *node, nullptr);
  bool isRoot = number == pagesRootNum;
  // A node that lists the root again would restart the walk's page count.
  if (isRoot && m_walkedNodes.count(number)) {
    DiagPrintf("page tree node %d reached twice\n", number);
    return false;
  }
  if (isRoot && !PageTree::IsLeaf(*node)) {
    pageCursor = 0;
    // The pages are counted again while they are copied: a root whose
    // count is missing or says none is still walked when it has kids.
    PdfValue* count = dict->Get(kCount);
    if (!count || count->kind != ValueKind::Integer) {
      DiagPrintf("number expected for page count\n");
      if (!PageTree::HasKids(*dict)) return false;
    } else if (count->number < range.first && !PageTree::HasKids(*dict)) {
      // A root that claims fewer pages than the range asks for is walked
      // all the same when it has kids: the claim may be wrong.
      return false;
    }
  } else if (isRoot) {
    pageCursor = 0;
  }
  if (PdfValue* kids = dict->Get(kKids); kids && kids->kind == ValueKind::Reference) {
    PdfObject array(this);
    if (array.Read(this, kids->number) && array.value && array.value->IsArray())
      dict->SetEntry(kKids, array.value->Clone());
  }
  PdfValue* kids = dict->Get(kKids);
  if (isRoot && dict->dict->entryCount() == 3 && kids && kids->IsArray() &&
      kids->ElementCount() == 1 && kids->FirstElement()->kind == ValueKind::Reference &&
      kids->FirstElement()->number != number) {
    // Not written: its one kid stands in for it. Any later mention of it is
    // a loop.
    m_walkedNodes.emplace(number, 0);
    ReadPageNode(kids->FirstElement()->number);
    CopyHeldObjects();
    return true;
  }
  if (PageTree::IsNode(*node)) {
    // A node met a second time in one walk belongs to a tree that loops or
    // shares a subtree: walking it again would copy its pages again, and
    // every turn of a loop would multiply the walk.
    if (!m_walkedNodes.emplace(number, 0).second) {
      DiagPrintf("page tree node %d reached twice\n", number);
      return false;
    }
    if (range.last == -1 || range.last >= pageCursor) {
      ForgetIfCopied(number);
      return ReadPagesKids(*node);
    } else {
      PdfValue* count = dict->Get(kCount);
      if (!count) {
        DiagPrintf("/Count key missing in /Pages object\n");
        return false;
      }
      RemoveFromCount(head, number, count->AsInt());
    }
    return true;
  }
  if (!PageTree::IsLeaf(*node)) {
    DiagPrintf("page or pages expected\n");
    return false;
  }
  // A leaf without /Type can be reached by a reference from what an earlier
  // page took along (a link's destination, a name tree) before the walk
  // comes to it: it was written then as an ordinary object, without /Type
  // and /Parent, and its number cannot be written again as a page. It is
  // left out of the tree like any kid that is no page.
  if (node->typeCode != kKindPage && IsCopied(number) && !Listed(number)) {
    DiagPrintf("page %d already copied as another object\n", number);
    return false;
  }
  TakeForPage(*node);
  // A page listed twice would be written twice.
  if (!m_walkedNodes.emplace(number, 1).second) {
    DiagPrintf("page %d reached twice\n", number);
    return false;
  }
  AddPageNumber(number, 0);
  if (range.last == -1 || (pageCursor >= range.first && pageCursor <= range.last)) {
    node->parent = head;
    // A page always hangs under the node whose /Kids led here, whatever its
    // own /Parent says, so that the written tree is consistent.
    if (head) dict->SetEntry(kParent, PdfValue::MakeReference(head->objNum));
    ForgetIfCopied(number);
    PageLeaf leaf{*node, std::move(temporary)};
    OnPageLeaf(leaf);
    // The parent's holder lives only while its own walk step does, and a
    // page kept beyond this step (two-up keeps one for its partner) must
    // not point at it: without the link it finds its parent by /Parent.
    node->parent = nullptr;
    ListCopied(number);
  } else {
    RemoveFromCount(head, number, 1);
  }
  return true;
}

PdfObject* PDFInput::Keep(PageLeaf& leaf) {
  if (!leaf.owned) return &leaf.page;
  PdfObject* page = leaf.owned.get();
  int number = page->objNum;
  if (number <= 0 || number >= ObjectCount()) {
    // The cache has no place for numbers beyond the index.
    m_keptBeyondIndex.push_back(std::move(leaf.owned));
    return page;
  }
  size_t n = static_cast<size_t>(number);
  if (n >= m_cache.size()) m_cache.resize(std::max(n + 1, m_cache.size() * 2));
  m_cache[n] = std::move(leaf.owned);
  m_highestFetched = std::max(m_highestFetched, number);
  return page;
}

bool PDFInput::ReadPagesKids(PdfObject& node) {
  PdfValue* dict = node.value.get();
  int n = node.objNum;
  PdfValue* countValue = dict->Get(kCount);
  int d = countValue ? countValue->AsInt() : 1;
  PdfValue* kids = dict->Get(kKids);
  if (!kids) {
    DiagPrintf("pages object without kids\n");
    return false;
  }
  // Taken for a /Pages node by its kids; it is written as one, by the page
  // tree only, whatever other type (a widget's, say) a damaged file gave it.
  if (node.typeCode != kKindPages) {
    dict->SetEntry(kType, PdfValue::MakeName("/Pages"));
    node.typeCode = kKindPages;
  }
  // The kids this node keeps in the output: distinct references to other
  // nodes, in an array whatever the input had.
  if (!kids->IsArray()) DiagPrintf("/Kids entry: array of references expected\n");
  const std::vector<int> kidNumbers = PageTree::KidNumbers(node, TreeReader());
  {
    std::unique_ptr<PdfValue> kept = PdfValue::MakeArray();
    ElementAppender append(*kept);
    for (int kid : kidNumbers) append.Append(PdfValue::MakeReference(kid));
    dict->SetEntry(kKids, std::move(kept));
    kids = dict->Get(kKids);
  }
  MarkCopied(n, 1);
  // A subtree wholly before the range is passed by its count, unread, so
  // that a range of a big document reads only what it copies. A count
  // smaller than the kids it lists is wrong, and such a subtree is walked.
  if (range.last != -1 && static_cast<int64_t>(pageCursor) + d < range.first &&
      d >= static_cast<int>(kidNumbers.size())) {
    RemoveFromCount(head, n, d);
    pageCursor += d;
    return true;
  }
  PdfObject* previousHead = head;
  bool top = previousHead == nullptr;
  node.parent = head;
  if (previousHead) dict->SetEntry(kParent, PdfValue::MakeReference(previousHead->objNum));
  bool partial = subtreeMode || pageCursor <= range.last || copiedList.count() > 0;
  head = &node;
  if (PdfValue* resources = dict->Get(kResources)) {
    // Resources a node passes down are written once the tree is, held
    // until then.
    if (resources->kind == ValueKind::Reference) {
      if (Fetch(resources->number)) SetOnHold(resources->number, true);
    } else if (resources->IsDictionary()) {
      partial = true;
    }
  }
  if (!partial) {
    if (top && output)
      dict->SetEntry(kParent, TaggedReference(output->AddPageLeaf(output->RefNum(n, row), d)));
    if (!WriteCopied(node)) {
      head = previousHead;
      return false;
    }
    ListCopied(n);
  }
  for (int kid : kidNumbers) {
    // A kid that cannot be read must not stay in /Kids, or the written tree
    // would point at an object the output does not have. The counts are
    // made right below, so none are taken from the claimed ones here: with
    // wrong claims that could empty a node that still has pages.
    if (!ReadPageNode(kid)) kids->RemoveReference(kid);
  }
  // /Count becomes the number of pages really left below, whatever the
  // input claimed: readers trust it to find pages.
  int below = 0;
  for (PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling()) {
    auto walked = m_walkedNodes.find(kid->number);
    if (walked != m_walkedNodes.end()) below += walked->second;
  }
  m_walkedNodes[n] = below;
  dict->SetEntry(kCount, PdfValue::MakeInteger(below));
  countValue = dict->Get(kCount);
  if (top && partial && output) {
    d = countValue ? countValue->AsInt() : 1;
    dict->SetEntry(kParent, TaggedReference(output->AddPageLeaf(output->RefNum(n, row), d)));
  }
  // A node left without pages (by a range, or by kids that are no pages) is
  // not written; the top node is listed in the output's tree already and
  // always is.
  bool written = !partial;
  if (partial && (below != 0 || top)) {
    if (!WriteCopied(node)) {
      head = previousHead;
      return false;
    }
    ListCopied(n);
    written = true;
  }
  if (top) CopyHeldObjects();
  ObjectCopier copier(this, output, false);
  copier.CopyFrom(&node);
  head = previousHead;
  return written;
}

void PDFInput::OnPageLeaf(PageLeaf& leaf) {
  PdfObject& page = leaf.page;
  if (pageCursor >= range.first && (range.last == -1 || pageCursor <= range.last)) {
    if (!head && output && page.value)
      page.value->SetEntry(
          kParent, TaggedReference(output->AddPageLeaf(output->RefNum(page.objNum, row), 1)));
    MarkCopied(page.objNum, 1);
    WriteCopied(page);
    if (output) output->AddPageNumber(output->RefNum(page.objNum, row), 0);
    ObjectCopier copier(this, output, false);
    copier.CopyFrom(&page);
  } else if (head) {
    RemoveFromCount(head, page.objNum, 1);
  }
}

bool PDFInput::CopyPages(PdfOutput* target, int from, int to) {
  if (!target) return false;
  bool hadOther = m_hasFlags && target->serial != m_outputSerial;
  Attach(target);
  if (!m_hasFlags) {
    m_hasFlags = true;
    if (hadOther) row = output->NewRow();
    if (row == 0) output->ClearRow(ObjectCount());
  }
  int copied = 0;
  for (int p = from; to == -1 || p <= to; ++p) {
    if (p < 1) continue;
    PdfObject* page = PageByIndex(p - 1);
    if (!page || !page->value || !page->value->IsDictionary()) {
      if (copied == 0 && !lastError && !output->lastError) NoteTreeFailure(p);
      break;
    }
    TakeForPage(*page);
    ForgetIfCopied(page->objNum);
    // Inherited attributes become the page's own.
    PdfObject* ancestor = ParentOf(*this, *page);
    for (int depth = 0; ancestor && depth < PageTree::kMaxDepth; ++depth) {
      PdfValue* a = ancestor->value.get();
      if (a && a->IsDictionary()) {
        for (int i = 0; i < a->dict->entryCount(); ++i) {
          const char* key = nullptr;
          int slot = 0;
          PdfValue* v = a->dict->EntryAt(i, &key, &slot);
          if (slot == kParent || slot == kKids || slot == kCount || !v) continue;
          if (!page->value->Get(key)) page->value->SetEntry(key, v->Clone());
        }
      }
      ancestor = ParentOf(*this, *ancestor);
    }
    if (!AcceptPage(*page)) continue;
    ListCopied(page->objNum);
    page->value->SetEntry(kParent,
                          TaggedReference(output->AddPage(output->RefNum(page->objNum, row))));
    WriteCopied(*page);
    ObjectCopier copier(this, output, true);
    copier.CopyFrom(page);
    ++copied;
  }
  if (copied == 0 && from < 1 && !lastError && !output->lastError) NoteTreeFailure(from);
  return copied > 0;
}

int PDFInput::PageObjectNumber(int index) {
  if (index >= 0 && index < pages.count()) return pages[index];
  PdfObject* page = PageByIndex(index);
  if (!page) {
    lastError = FailureReason::BadIndex;
    return 0;
  }
  return page->objNum;
}

void PDFInput::AdoptDirectPagesRoot() {
  if (pagesRootNum > 0 || !catalog || mode != FileMode::Reading) return;
  PdfValue* pagesEntry = catalog->Get(kPages);
  if (!pagesEntry || !pagesEntry->IsDictionary()) return;
  PdfObject* root = NewProgramObject(pagesEntry->Clone());
  const PdfValue* type = root->value->Get(kType);
  root->typeCode = static_cast<uint8_t>(type ? PdfValue::TypeCode(type->text.data()) : kKindOther);
  pagesRootNum = root->objNum;
}

int PDFInput::PageCount() {
  AdoptDirectPagesRoot();
  PdfObject* root = pagesRootNum > 0 ? Fetch(pagesRootNum) : nullptr;
  if (root && root->value && root->value->IsDictionary() && PageTree::IsLeaf(*root)) return 1;
  PdfValue* count = root && root->value ? Resolve(root->value->Get(kCount)) : nullptr;
  return count ? count->AsInt() : 0;
}

PdfObject* PDFInput::PageByIndex(int index) {
  AdoptDirectPagesRoot();
  if (mode != FileMode::Reading || pagesRootNum <= 0) {
    lastError = FailureReason::NotReadable;
    return nullptr;
  }
  if (m_lookupPage && m_lookupIndex == index) return m_lookupPage;
  PdfObject* root = Fetch(pagesRootNum);
  if (!root || !root->value) {
    lastError = FailureReason::Catalog;
    return nullptr;
  }
  const PageTree& tree = Tree();
  const int number = tree.NumberAt(index);
  PdfObject* page = number > 0 ? Fetch(number) : nullptr;
  if (!page || !page->value) return nullptr;
  // The nodes that led to it, so that what the page inherits is found
  // along the tree as it was walked, whatever the /Parent entries say.
  PdfObject* child = page;
  for (int depth = 0; depth < PageTree::kMaxDepth; ++depth) {
    const int parent = tree.ParentOf(child->objNum);
    PdfObject* node = parent > 0 ? Fetch(parent) : nullptr;
    if (!node) break;
    child->parent = node;
    child = node;
  }
  m_lookupPage = page;
  m_lookupIndex = index;
  return page;
}

int PDFInput::TreeRoot() {
  AdoptDirectPagesRoot();
  return pagesRootNum;
}

PdfObject* PDFInput::TreeNode(int number, std::unique_ptr<PdfObject>& temporary) {
  if (PdfObject* held = Cached(number)) return held;
  temporary = ReadAfresh(number, true);
  return temporary.get();
}

// --- named destinations -----------------------------------------------------

int PDFInput::DestTreeRoot() {
  if (m_destTreeRoot > 0) return m_destTreeRoot;
  if (namesDestsNum > 0) return m_destTreeRoot = namesDestsNum;
  if (!catalog) return 0;
  PdfValue* names = Resolve(catalog->Get("/Names"));
  if (!names || !names->IsDictionary()) return 0;
  PdfValue* dests = names->Get("/Dests");
  if (!dests) return 0;
  if (dests->kind == ValueKind::Reference) return m_destTreeRoot = dests->number;
  if (!dests->IsDictionary()) return 0;
  PdfObject* tree = NewProgramObject(dests->Clone());
  names->SetEntry("/Dests", PdfValue::MakeReference(tree->objNum));
  namesDestsNum = tree->objNum;
  return m_destTreeRoot = tree->objNum;
}

std::unique_ptr<PdfValue> PDFInput::LookupNamedDest(const char* name) {
  if (!name) return nullptr;
  if (destsNum > 0) {
    PdfObject* held = Fetch(destsNum);
    if (!held || !held->value || !held->value->IsDictionary()) return nullptr;
    PdfValue* hit = held->value->dict->Lookup(name);
    return hit ? hit->Clone() : nullptr;
  }
  int root = DestTreeRoot();
  if (root <= 0) return nullptr;
  SortedTreeReader tree(*this, SortedTreeReader::Kind::Names, Hold::Keep);
  std::unique_ptr<PdfValue> found;
  tree.Find(root, name, [&](PdfValue&, PdfValue& value) {
    found = value.Clone();
    return false;
  });
  if (found && found->kind == ValueKind::Reference) {
    PdfObject* held = Fetch(found->number);
    return held && held->value ? held->value->Clone() : nullptr;
  }
  return found;
}

void PDFInput::CopyNamedDests(NamedDestRegister* target, int node,
                              const OutputPageOf& outputPageOf) {
  if (!target) return;
  if (node <= 0) node = DestTreeRoot();
  if (node > 0) {
    SortedTreeReader tree(*this, SortedTreeReader::Kind::Names, Hold::Keep);
    DynString key;
    tree.ForEach(node, [&](PdfValue& k, PdfValue& given) {
      PdfValue* v = &given;
      if (v->kind == ValueKind::String) return true;
      // Most destinations are objects of their own that only this walk
      // reads: their page is taken from the tokens, without building and
      // keeping the object.
      int pageNumber = v->kind == ValueKind::Reference && !Cached(v->number)
                           ? DestinationPageOf(*this, v->number)
                           : 0;
      if (pageNumber == 0) {
        v = Resolve(v);
        if (!v) return true;
        if (v->IsDictionary()) v = Resolve(v->Get("/D"));
        if (!v || !v->IsArray() || !v->FirstElement()) return true;
        PdfValue* page = v->FirstElement();
        if (page->kind != ValueKind::Reference) return true;
        pageNumber = page->number;
      }
      const int outputIndex = outputPageOf(pageNumber);
      if (outputIndex < 0) return true;
      // The key may be a string object of its own.
      const PdfValue* text = Resolve(&k);
      if (!text) return true;
      DecodeString(text->text.data(), text->text.length(), key);
      target->AddNamedDest(key, outputIndex, 0, 0, 0);
      return true;
    });
  }
}
