#include "pdf/structure/structure_copier.h"

#include <algorithm>
#include <limits>

#include "pdf/read/pdf_object.h"
#include "pdf/structure/id_tree.h"
#include "pdf/structure/parent_tree.h"
#include "pdf/structure/role_map_merge.h"
#include "pdf/structure/struct_element.h"
#include "pdf/structure/struct_key_shifter.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/object_copier.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "pdf/write/sorted_tree_reader.h"

// The entries of one /K, taken out of their element: in `entries`, an
// array whatever the /K was (one entry or an array, directly or through a
// reference). A /K that is one reference has its object read already (in
// `single`).
struct StructureCopier::KidList {
  std::unique_ptr<PdfValue> entries;
  std::unique_ptr<PdfObject> single;
  bool wasArray = false;
};

StructureCopier::StructureCopier(PDFInput& input, PdfOutput& output, const StructKeyShifter& keys,
                                 IdTree& ids)
    : m_input(input), m_output(output), m_keys(keys), m_ids(ids) {}

StructureCopier::~StructureCopier() = default;

StructureCopier::Mark StructureCopier::MarkOf(int number) const {
  if (number <= 0 || static_cast<size_t>(number) >= m_marks.size()) return kUnseen;
  return static_cast<Mark>(m_marks[static_cast<size_t>(number)]);
}

void StructureCopier::SetMark(int number, Mark mark) {
  if (number <= 0 || number >= m_input.ObjectCount()) return;
  size_t n = static_cast<size_t>(number);
  if (n >= m_marks.size()) m_marks.resize(std::max(n + 1, m_marks.size() * 2), kUnseen);
  m_marks[n] = mark;
}

int StructureCopier::OutputElement(int number) const {
  return MarkOf(number) == kWritten ? m_output.RefNum(number, m_input.row) : 0;
}

std::unique_ptr<PdfValue> StructureCopier::CopyValue(const PdfValue& value) {
  std::unique_ptr<PdfValue> copy = value.Clone();
  ObjectCopier copier(&m_input, &m_output, false);
  copier.Visit(copy.get(), -1);
  copy->TranslateReferences(m_output, m_input.row);
  return copy;
}

// Takes the /K out of the element. The objects the entries refer to are
// read one at a time by the caller, so that a wide element does not bring
// all its children into memory at once.
StructureCopier::KidList StructureCopier::TakeKids(PdfValue& element) {
  KidList list;
  int slot = element.dict->FindSlot("/K");
  std::unique_ptr<PdfValue> k = slot >= 0 ? element.dict->TakeEntry(slot) : nullptr;
  if (!k) return list;
  if (int number = ReferenceNumber(k.get()); number > 0) {
    // Read afresh: the copy takes the element apart.
    list.single = m_input.Get(number, Hold::Fresh).Take();
    if (!list.single || !list.single->value) return list;
    if (list.single->value->IsArray()) {
      list.entries = list.single->TakeValue();
      list.single.reset();
      list.wasArray = true;
      return list;
    }
  } else if (k->IsArray()) {
    list.entries = std::move(k);
    list.wasArray = true;
    return list;
  }
  list.entries = PdfValue::MakeArray();
  list.entries->AppendElement(std::move(k));
  return list;
}

// A marked-content or object reference kept in the output, or null when
// what it designates was not copied. page is the input page its element
// names.
std::unique_ptr<PdfValue> StructureCopier::ContentItem(const PdfValue& item, int page) const {
  std::unique_ptr<PdfValue> copy = item.Clone();
  int own = ReferenceNumber(item.Get("/Pg"));
  int itemPage = own > 0 ? own : page;
  if (itemPage > 0 && m_keys.OutputPage(itemPage) == 0) return nullptr;
  if (own > 0) copy->SetEntry("/Pg", PdfValue::MakeReference(m_keys.OutputPage(own)));
  if (StructKindOf(&item) == StructKind::ObjectRef) {
    if (!m_input.IsCopied(ReferenceNumber(item.Get("/Obj")))) return nullptr;
    return copy;
  }
  if (const PdfValue* stream = item.Get("/Stm");
      stream && stream->kind == ValueKind::Reference && !m_input.IsCopied(stream->number))
    return nullptr;
  if (const PdfValue* owner = item.Get("/StmOwn");
      owner && owner->kind == ValueKind::Reference && !m_input.IsCopied(owner->number))
    copy->dict->RemoveByName("/StmOwn");
  return copy;
}

bool StructureCopier::CopyElement(std::unique_ptr<PdfObject> holder, int parent, int page,
                                  int depth, const PdfValue* lang) {
  const int n = holder->objNum;
  // An element met twice (a tree that loops or shares a branch) is copied
  // at its first place only.
  if (depth > kMaxDepth || MarkOf(n) != kUnseen) return false;
  SetMark(n, kVisited);
  PdfValue& dict = *holder->value;
  const int ownPage = ReferenceNumber(dict.Get("/Pg"));
  if (ownPage > 0) page = ownPage;
  const int self = m_output.RefNum(n, m_input.row);

  // The page's output number, 0 when it was not copied; an element
  // without a page keeps its numbers, since nothing tells where they are.
  const int pageOut = page > 0 ? m_keys.OutputPage(page) : 0;
  const bool onCopiedPage = page == 0 || pageOut != 0;

  KidList kids = TakeKids(dict);
  const bool hadKids = kids.entries != nullptr;
  std::unique_ptr<PdfValue> kept = PdfValue::MakeArray();
  ElementAppender append(*kept);
  bool hadContent = false;
  // The entries are moved, one by one, to the kept ones or dropped.
  std::unique_ptr<PdfValue> next = kids.entries ? std::move(kids.entries->first) : nullptr;
  while (std::unique_ptr<PdfValue> value = std::move(next)) {
    next = std::move(value->m_nextEl);
    if (value->kind == ValueKind::Integer) {
      hadContent = true;
      if (onCopiedPage) append.Append(std::move(value));
      continue;
    }
    std::unique_ptr<PdfObject> target = ReadKid(kids, *value);
    const PdfValue* item = target ? target->value.get() : value.get();
    switch (StructKindOf(item)) {
      case StructKind::Element:
        hadContent = true;
        if (target && CopyElement(std::move(target), self, page, depth + 1, nullptr))
          append.Append(std::move(value));
        break;
      case StructKind::MarkedContent:
      case StructKind::ObjectRef:
        hadContent = true;
        // A content item of its own object is written in place.
        if (std::unique_ptr<PdfValue> copy = ContentItem(*item, page))
          append.Append(std::move(copy));
        break;
      default:
        break;
    }
  }
  kids.entries.reset();
  if (hadContent ? kept->ElementCount() == 0 : !onCopiedPage) return false;

  // The entries that this copy decides are taken out while the remaining
  // ones are copied as they are: the walk must not climb to the parent or
  // wander into other elements.
  dict.dict->RemoveByName("/P");
  dict.dict->RemoveByName("/Pg");
  {
    ObjectCopier copier(&m_input, &m_output, false);
    copier.CopyFrom(holder.get());
  }
  if (hadKids) {
    if (!kids.wasArray && kept->ElementCount() == 1)
      dict.SetEntry("/K", std::move(kept->first));
    else
      dict.SetEntry("/K", std::move(kept));
  }
  dict.SetEntry("/P", PdfValue::MakeReference(parent));
  if (ownPage > 0 && pageOut != 0) dict.SetEntry("/Pg", PdfValue::MakeReference(pageOut));
  if (lang && !dict.Get("/Lang")) dict.SetEntry("/Lang", lang->Clone());
  if (m_roles) m_roles->Rewrite(dict);
  m_input.MarkCopied(n, 1);
  if (!m_output.WriteObject(*holder, m_input.row)) return false;
  SetMark(n, kWritten);
  if (const PdfValue* id = dict.Get("/ID"); id && id->kind == ValueKind::String) {
    DynString bytes;
    DecodeString(id->text.data(), id->text.length(), bytes);
    m_ids.Add(bytes.view(), self);
  }
  return true;
}

std::unique_ptr<PdfObject> StructureCopier::ReadKid(KidList& kids, const PdfValue& value) {
  if (kids.single) return std::move(kids.single);
  int number = ReferenceNumber(&value);
  return number > 0 ? m_input.Get(number, Hold::Fresh).Take() : nullptr;
}

std::vector<int> StructureCopier::CopyElements(PdfValue& root, int outputRoot,
                                               const PdfValue* lang) {
  std::vector<int> top;
  KidList kids = TakeKids(root);
  std::unique_ptr<PdfValue> next = kids.entries ? std::move(kids.entries->first) : nullptr;
  while (std::unique_ptr<PdfValue> value = std::move(next)) {
    next = std::move(value->m_nextEl);
    std::unique_ptr<PdfObject> target = ReadKid(kids, *value);
    if (!target || StructKindOf(target->value.get()) != StructKind::Element) continue;
    const int number = target->objNum;
    if (CopyElement(std::move(target), outputRoot, 0, 0, lang))
      top.push_back(m_output.RefNum(number, m_input.row));
  }
  return top;
}

std::vector<int> StructureCopier::ElementNumbers(const PdfValue& array) const {
  std::vector<int> numbers;
  numbers.reserve(static_cast<size_t>(array.ElementCount()));
  for (const PdfValue* e = array.FirstElement(); e; e = e->NextSibling())
    numbers.push_back(OutputElement(ReferenceNumber(e)));
  return numbers;
}

void StructureCopier::CopyParentTree(const PdfValue& root, ParentTree& tree) {
  // Read afresh and dropped node by node: the tree may be as large as the
  // document's content.
  SortedTreeReader reader(m_input, SortedTreeReader::Kind::Numbers, Hold::Fresh);
  reader.ForEach(root.Get("/ParentTree"), [&](PdfValue& k, PdfValue& v) {
    if (k.kind != ValueKind::Integer || k.number < 0 ||
        k.number > std::numeric_limits<int>::max() - m_keys.offset())
      return true;
    const int key = k.number + m_keys.offset();
    if (!m_keys.Written(key)) return true;
    if (int element = OutputElement(ReferenceNumber(&v)); element != 0) {
      tree.AddSingle(key, element);
      return true;
    }
    ValueHandle value = m_input.Get(&v, Hold::Fresh);
    if (value.IsArray()) tree.AddArray(key, ElementNumbers(*value));
    return true;
  });
}
