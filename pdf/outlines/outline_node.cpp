#include "pdf/outlines/outline_node.h"

#include <cstdint>
#include <limits>

#include "pdf/outlines/outline_copier.h"
#include "pdf/outlines/outline_pruning.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

// Items that lead to pages the input's range leaves out are planned away;
// a copy of every page keeps the tree as it is, unread.
void PlanPruning(PDFInput& input, const PdfValue& root, OutlinePruning& pruning) {
  const int first = input.range.first;
  const int last = input.range.last;
  if (first <= 1 && last < 0) return;
  // A range the import widened to the whole document (two-up, named
  // destinations) leaves nothing out: the root's count tells so without
  // reading every page.
  if (first <= 1 && last >= input.PageCount()) return;
  // Reading the tree ahead must not count as a failure of the input.
  const ErrorState savedError = input.lastError;
  const int count = input.Tree().count();
  input.lastError = savedError;
  if (first <= 1 && last >= count) return;
  pruning.Plan(input, root, [first, last](int index) {
    return index >= first - 1 && (last < 0 || index <= last - 1);
  });
}

}  // namespace

// --- OutlineItem ------------------------------------------------------------

OutlineItem OutlineItem::AddItem(const DynString& title, int page) {
  if (!m_root || m_root->m_topLevel.empty() || m_root->m_topLevel.back() != m_index ||
      IsContainer())
    return OutlineItem();
  PdfOutput* output = m_root->output;
  if (!output) return OutlineItem();
  // The page is translated before the bookmark takes a number, as the tree
  // always did.
  const int shown = output->RefNum(page, 0);
  const int number = output->NewItemNumber();
  // A closed bookmark counts its children negatively.
  OutlineRoot::AddClamped(m_root->m_entries[m_index].count, -1);
  return m_root->Append(m_index, title, number, shown);
}

int OutlineItem::number() const {
  return m_root ? m_root->m_entries[m_index].number : 0;
}

int OutlineItem::page() const {
  return m_root ? m_root->m_entries[m_index].page : 0;
}

int32_t OutlineItem::count() const {
  return m_root ? m_root->m_entries[m_index].count : 0;
}

int OutlineItem::next() const {
  if (!m_root) return 0;
  const OutlineRoot::Entry& entry = m_root->m_entries[m_index];
  // For entries A, a1, a2, B the top-level list is {0, 3}. A has link 0, so its next is entry 3,
  // which is B; a2 at index 2 finds a top-level entry behind it and has no next.
  if (entry.topLevel) {
    return entry.link + 1 < m_root->m_topLevel.size()
               ? m_root->m_entries[m_root->m_topLevel[entry.link + 1]].number
               : 0;
  }
  const size_t after = m_index + size_t{1};
  return after < m_root->m_entries.size() && !m_root->m_entries[after].topLevel
             ? m_root->m_entries[after].number
             : 0;
}

int OutlineItem::prev() const {
  if (!m_root) return 0;
  const OutlineRoot::Entry& entry = m_root->m_entries[m_index];
  if (entry.topLevel)
    return entry.link > 0 ? m_root->m_entries[m_root->m_topLevel[entry.link - 1]].number : 0;
  // A child has at least its parent before it, so the index is 1 or more here. When the entry
  // before is top-level it is that parent, and this is the first child.
  const OutlineRoot::Entry& before = m_root->m_entries[m_index - 1];
  return before.topLevel ? 0 : before.number;
}

int OutlineItem::first() const {
  if (!m_root) return 0;
  if (IsContainer()) return m_root->m_containers.at(m_index).first;
  return ChildCount() > 0 ? m_root->m_entries[m_index + 1].number : 0;
}

int OutlineItem::last() const {
  if (!m_root) return 0;
  if (IsContainer()) return m_root->m_containers.at(m_index).last;
  return ChildCount() > 0 ? m_root->m_entries[m_root->SubtreeEnd(m_index) - 1].number : 0;
}

bool OutlineItem::IsContainer() const {
  return m_root && m_root->m_containers.count(m_index) > 0;
}

size_t OutlineItem::ChildCount() const {
  // A child counts none: entries are kept in two levels only.
  if (!m_root || !m_root->m_entries[m_index].topLevel) return 0;
  return m_root->SubtreeEnd(m_index) - m_index - 1;
}

// --- OutlineRoot ------------------------------------------------------------

OutlineRoot::OutlineRoot(PdfOutput* outputDocument) : output(outputDocument) {
  // Without an output the number stays 0, and Write then does nothing.
  number = output ? output->CreateOutlines(true) : 0;
}

void OutlineRoot::AddClamped(int32_t& count, int64_t n) {
  // The sum is made in 64 bits and held within plus or minus 2147483647. A count of -2147483647
  // changed by -1 would reach -2147483648 and is pulled back, so a stored count can be negated
  // without overflow.
  int64_t changed = static_cast<int64_t>(count) + n;
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  if (changed > kLimit) changed = kLimit;
  if (changed < -kLimit) changed = -kLimit;
  count = static_cast<int32_t>(changed);
}

OutlineItem OutlineRoot::Append(uint32_t parent, const DynString& title, int itemNumber, int page) {
  const uint32_t index = static_cast<uint32_t>(m_entries.size());
  const bool top = parent == kTopLevel;
  // The link has two meanings: for a top-level entry its rank, read before the list grows below,
  // and for a child the index of its parent.
  m_entries.push_back(Entry{itemNumber, page, 0, static_cast<uint32_t>(title.length()),
                            top ? static_cast<uint32_t>(m_topLevel.size()) : parent, top});
  if (top) m_topLevel.push_back(index);
  // Titles carry no offsets. They must be appended in the order of the entries, since the stored
  // lengths alone locate them later.
  m_titles.Append(title.data(), static_cast<size_t>(title.length()));
  return OutlineItem(this, index);
}

OutlineItem OutlineRoot::AddItem(const DynString& title, int page) {
  if (!output) return OutlineItem();
  const int shown = output->RefNum(page, 0);
  const int itemNumber = output->NewObjectNumber();
  AddClamped(count, 1);
  return Append(kTopLevel, title, itemNumber, shown);
}

OutlineItem OutlineRoot::AddInputOutlines(PDFInput& input, const DynString& title, int page) {
  int rootNumber = input.outlinesNum;
  // The tree can be copied only into the output the input is attached to,
  // and only once: a second copy would reuse the container's number.
  if (!output || rootNumber <= 0 || input.output != output || !input.CanCopy(rootNumber))
    return OutlineItem();

  // Read afresh, not through the cache: the copy walks and changes it.
  std::unique_ptr<PdfObject> outlineRoot = input.Get(rootNumber, Hold::Fresh).Take();
  if (!outlineRoot || !outlineRoot->value || !outlineRoot->value->IsDictionary())
    return OutlineItem();
  // Direct top-level items get objects first, so that /First and /Last
  // name objects as the container needs them to.
  OutlineCopier::SeparateChildren(input, *outlineRoot);
  OutlinePruning pruning;
  PlanPruning(input, *outlineRoot->value, pruning);
  if (pruning.AllDropped()) return OutlineItem();
  pruning.ApplyToRoot(*outlineRoot->value);
  const PdfValue* rootDict = outlineRoot->value.get();
  int firstNumber = ReferenceNumber(rootDict->Get(kFirst));
  if (firstNumber <= 0) return OutlineItem();
  // An unreadable first item leaves nothing to show; the caller then makes
  // a plain bookmark instead of a container pointing at a missing object.
  if (!input.Cached(firstNumber) && !input.Get(firstNumber, Hold::Fresh)) return OutlineItem();
  int lastNumber = ReferenceNumber(rootDict->Get("/Last"));
  const PdfValue* countValue = input.Resolve(rootDict->Get(kCount));
  bool hasCount = countValue && countValue->kind == ValueKind::Integer;
  int rootCount = hasCount ? countValue->number : 0;

  // Marking the root first keeps any other path from writing it itself,
  // since the container takes its number.
  input.MarkCopied(rootNumber, 1);
  OutlineCopier copier(&input, output);
  if (!pruning.empty()) copier.SetPruning(&pruning);
  copier.CopyFrom(outlineRoot.get());

  int row = input.row;
  const int containerNumber = output->RefNum(rootNumber, row);
  const int shown = output->RefNum(page, row);
  AddClamped(count, 1);
  Container extra;
  extra.row = row;
  extra.first = output->RefNum(firstNumber, row);
  if (lastNumber > 0) extra.last = output->RefNum(lastNumber, row);
  OutlineItem container = Append(kTopLevel, title, containerNumber, shown);
  // Closed, so the input's open count is stored negated.
  if (hasCount) AddClamped(m_entries[container.m_index].count, -int64_t{rootCount});
  m_containers.emplace(container.m_index, extra);
  return container;
}

// The result is one past the subtree. With A, a1, a2, B it is 3 for A, 2 for a1 and 4 for B, the
// number of entries.
uint32_t OutlineRoot::SubtreeEnd(uint32_t index) const {
  const Entry& entry = m_entries[index];
  if (!entry.topLevel) return index + 1;
  return entry.link + 1 < m_topLevel.size() ? m_topLevel[entry.link + 1]
                                            : static_cast<uint32_t>(m_entries.size());
}

void OutlineRoot::DropChildrenSince(size_t keep) {
  if (m_topLevel.size() <= keep) return;
  // Everything from this entry on belongs to the dropped bookmarks. With A, a1, a2, B and keep 1,
  // it is entry 3 and only B goes.
  const uint32_t from = m_topLevel[keep];
  int64_t titleBytes = 0;
  for (size_t i = from; i < m_entries.size(); ++i) {
    // Summed before the entries go, since their lengths are the only record of how much to cut
    // from the titles.
    titleBytes += m_entries[i].titleLength;
    // A stale record would make a later bookmark that gets the same index pass for a container.
    m_containers.erase(static_cast<uint32_t>(i));
  }
  AddClamped(count, -static_cast<int64_t>(m_topLevel.size() - keep));
  m_entries.resize(from);
  m_topLevel.resize(keep);
  m_titles.Truncate(m_titles.size() - titleBytes);
}

bool OutlineRoot::WriteEntry(uint32_t index, const DynString& title, int parentNumber) {
  OutlineItem item(this, index);
  const Entry& entry = m_entries[index];
  const auto container = m_containers.find(index);
  const bool isContainer = container != m_containers.end();
  // A failure here returns before any token of the entry is written, which lets Write skip its
  // children.
  if (!output->BeginObject(entry.number, isContainer ? container->second.row : 0)) return false;
  output->WriteToken("<<");
  if (!isContainer) output->NewLine();
  output->WriteToken("/Title");
  output->WriteStringBytes(title);
  output->NewLine();
  // A neighbour number of 0 means none, and the key is left out.
  if (int prev = item.prev(); prev != 0) {
    output->WriteToken("/Prev");
    output->WriteReference(prev, 0);
    output->NewLine();
  }
  if (int next = item.next(); next != 0) {
    output->WriteToken("/Next");
    output->WriteReference(next, 0);
    output->NewLine();
  }
  if (entry.page != 0) {
    output->WriteToken("/Dest [");
    output->WriteReference(entry.page, 0);
    output->WriteToken("/XYZ null null null");
    output->WriteToken("]");
  }
  output->NewLine();
  output->WriteToken("/Parent");
  output->WriteReference(parentNumber, 0);
  output->NewLine();
  if (isContainer) {
    if (container->second.first != 0) {
      output->WriteToken("/First");
      output->WriteReference(container->second.first, 0);
      output->NewLine();
    }
    if (container->second.last != 0) {
      output->WriteToken("/Last");
      output->WriteReference(container->second.last, 0);
      output->NewLine();
    }
    // A container gets its /Count even when it is 0; a plain bookmark gets one only when it has
    // children.
    output->WriteToken("/Count");
    output->WriteInt(entry.count);
  } else if (item.ChildCount() > 0) {
    output->WriteToken("/First");
    output->WriteReference(item.first(), 0);
    output->NewLine();
    output->WriteToken("/Last");
    output->WriteReference(item.last(), 0);
    output->NewLine();
    output->WriteToken("/Count");
    output->WriteInt(entry.count);
    output->NewLine();
  }
  output->WriteToken(">>");
  output->EndObj();
  return true;
}

void OutlineRoot::Write() {
  if (!output || number == 0 || !output->BeginObject(number, 0)) return;
  output->WriteToken("<<");
  output->NewLine();
  output->WriteToken("/Type");
  output->WriteToken("/Outlines");
  // An empty tree still gets its root object, without /First, /Last and /Count.
  if (!m_topLevel.empty()) {
    output->WriteToken("/First");
    output->WriteReference(m_entries[m_topLevel.front()].number, 0);
    output->NewLine();
    output->WriteToken("/Last");
    output->WriteReference(m_entries[m_topLevel.back()].number, 0);
    output->NewLine();
    output->WriteToken("/Count");
    output->WriteInt(count);
    output->NewLine();
  }
  output->WriteToken(">>");
  output->EndObj();

  // Titles come back in the order they were set aside.
  int64_t titleAt = 0;
  DynString title;
  int parentNumber = number;
  bool parentWritten = true;
  for (uint32_t i = 0; i < m_entries.size(); ++i) {
    const Entry& entry = m_entries[i];
    const char* bytes = m_titles.Read(titleAt, entry.titleLength);
    // Advanced for skipped entries too, or every later title would be read from the wrong place.
    titleAt += entry.titleLength;
    if (entry.topLevel) {
      parentNumber = number;
      parentWritten = true;
    } else if (!parentWritten) {
      continue;  // its bookmark could not be begun: the subtree stays out
    }
    // A title that cannot be read becomes empty, and the bookmark is still written.
    title = DynString(bytes ? bytes : "", bytes ? static_cast<int>(entry.titleLength) : 0);
    const bool written = WriteEntry(i, title, parentNumber);
    if (entry.topLevel) {
      // The children that follow use this entry's number as /Parent, until the next top-level
      // entry sets it back to the root's.
      parentWritten = written;
      parentNumber = entry.number;
    }
  }
}
