#include "pdf/forms/form_merge.h"

#include <algorithm>
#include <cstring>

#include "base/diag.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/object_copier.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

// The /DA of the output's form.
constexpr std::string_view kOutputAppearance = "(/Helv 0 Tf 0 g)";

int RefNumber(const PdfValue* value) {
  return value && value->kind == ValueKind::Reference ? value->number : 0;
}

int ParentNumber(const FieldHolder& field) {
  if (field.setAside()) return field.facts.parent;
  PdfValue* dict = field.Dict();
  return dict ? RefNumber(dict->Get(kParent)) : 0;
}

bool HasName(const FieldHolder& field) {
  if (field.setAside()) return field.facts.hasName;
  PdfValue* dict = field.Dict();
  return dict && dict->Get("/T") != nullptr;
}

bool HasValue(const FieldHolder& field) {
  if (field.setAside()) return field.facts.hasValue;
  PdfValue* dict = field.Dict();
  return dict && dict->Get("/V") != nullptr;
}

bool HasKids(const PdfObject& field) {
  return field.value && field.value->Get(kKids) != nullptr;
}

bool HasKids(const FieldHolder& field) {
  if (field.setAside()) return field.facts.hasKids;
  PdfValue* dict = field.Dict();
  return dict && dict->Get(kKids) != nullptr;
}

PdfValue* KidsArray(const FieldHolder& field) {
  if (!HasKids(field)) return nullptr;
  PdfValue* dict = field.Dict();
  PdfValue* kids = dict ? dict->Get(kKids) : nullptr;
  return kids && kids->IsArray() ? kids : nullptr;
}

// The entry's /Parent, without reading a dictionary that is set aside
// back when it has one already.
void SetParentEntry(FieldHolder& field, int parent) {
  if (field.setAside() && field.facts.hasParent) {
    field.facts.parent = parent;
    return;
  }
  if (PdfValue* dict = field.Dict()) dict->SetEntry(kParent, PdfValue::MakeReference(parent));
}

// Removes every reference to one of numbers, in one pass over the array.
void RemoveRefs(PdfValue& array, const std::unordered_set<int>& numbers) {
  if (!array.IsArray() || numbers.empty()) return;
  int removed = 0;
  for (std::unique_ptr<PdfValue>* slot = &array.first; *slot;) {
    PdfValue& element = **slot;
    if (element.kind == ValueKind::Reference && numbers.count(element.number)) {
      std::unique_ptr<PdfValue> gone = std::move(*slot);
      *slot = std::move(gone->m_nextEl);
      ++removed;
    } else {
      slot = &element.m_nextEl;
    }
  }
  array.number = std::max(0, array.number - removed);
}

void RemoveKey(FieldHolder& field, const char* key) {
  PdfValue* dict = field.Dict();
  if (dict && dict->dict) dict->dict->RemoveByName(key);
}

void CopyEntry(const PdfValue& from, PdfValue& to, const char* key) {
  if (const PdfValue* value = from.Get(key)) to.SetEntry(key, value->Clone());
}

}  // namespace

FieldHolder::FieldHolder(std::unique_ptr<PdfValue> value_, int number, int source_)
    : PdfObject(kKindFormField, std::move(value_), nullptr), source(source_) {
  objNum = number;
}

FieldHolder::~FieldHolder() {
  if (m_store) m_store->Forget(*this);
}

PdfValue* FieldHolder::Dict() const {
  if (m_setAside && m_store) m_store->Load(const_cast<FieldHolder&>(*this));
  return value.get();
}

bool FieldHolder::Write(PdfFile* target, int mapIndex) {
  if (m_setAside && m_store && target && mapIndex == 0 && m_store->CanWrite(*this)) {
    if (!target->BeginObject(objNum, mapIndex)) return false;
    if (m_store->WriteText(*this, *target)) return target->EndObj();
    // Unreadable: the object is ended, empty, so no reference dangles.
    target->WriteToken("<<");
    target->WriteToken(">>");
    target->EndObj();
    return false;
  }
  if (!Dict()) return false;
  return PdfObject::Write(target, mapIndex);
}

FormMerge::FormMerge(PdfOutput& output)
    : m_output(output), m_fonts(output), m_extra(PdfValue::MakeDictionary()) {}

FormMerge::~FormMerge() = default;

void FormMerge::BeginSource() {
  ++m_source;
  m_alias.clear();
  m_kidDefaults.clear();
  m_tree.Clear();
  m_treeRead = false;
}

void FormMerge::PrepareSource(PDFInput& source) {
  if (m_treeRead) return;
  m_treeRead = true;
  m_tree.Read(source);
}

DynString FormMerge::NameOf(const PdfObject& field) {
  DynString name;
  const PdfValue* t = field.value ? field.value->Get("/T") : nullptr;
  if (t && t->kind == ValueKind::String) DecodeString(t->text.data(), t->text.length(), name);
  return name;
}

DynString FormMerge::NameOf(const FieldHolder& field) {
  if (!field.setAside()) return NameOf(static_cast<const PdfObject&>(field));
  DynString name;
  if (field.facts.nameIsString)
    DecodeString(field.facts.name.data(), static_cast<int>(field.facts.name.size()), name);
  return name;
}

int FormMerge::CompareFields(const FieldHolder* a, const FieldHolder* b) {
  if (!a || !b) return a ? -1 : (b ? 1 : 0);
  // The facts of an entry set aside, else those of its dictionary.
  struct Key {
    bool hasParent;
    int parent;
    bool hasName;
    std::string_view name;
  };
  auto key = [](const FieldHolder& h) {
    if (h.setAside()) return Key{h.facts.hasParent, h.facts.parent, h.facts.hasName, h.facts.name};
    const PdfValue* dict = h.Dict();
    const PdfValue* p = dict ? dict->Get(kParent) : nullptr;
    const PdfValue* t = dict ? dict->Get("/T") : nullptr;
    return Key{p != nullptr, RefNumber(p), t != nullptr, t ? t->text.view() : std::string_view()};
  };
  const Key ka = key(*a);
  const Key kb = key(*b);
  if (!ka.hasParent || !kb.hasParent)
    return !ka.hasParent && !kb.hasParent ? 0 : (!ka.hasParent ? -1 : 1);
  if (ka.parent != kb.parent) return ka.parent < kb.parent ? -1 : 1;
  if (!ka.hasName || !kb.hasName) {
    if (ka.hasName || kb.hasName) return !ka.hasName ? -1 : 1;
  } else {
    int c = ka.name.compare(kb.name);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a->objNum != b->objNum) return a->objNum < b->objNum ? -1 : 1;
  return 0;
}

// --- filing ----------------------------------------------------------------

std::unique_ptr<FieldHolder> FormMerge::MakeHolder(PdfObject& holder, PDFInput& source, int row,
                                                   int number) {
  std::unique_ptr<PdfValue> value = holder.value->Clone();
  // Kids are appended to and names compared, so an indirect /Kids array or
  // /T string is taken in directly.
  if (PdfValue* kids = value->Get(kKids); kids && kids->kind == ValueKind::Reference) {
    PdfValue* held = source.Resolve(kids);
    if (held && held->IsArray()) value->SetEntry(kKids, held->Clone());
  }
  if (PdfValue* t = value->Get("/T"); t && t->kind == ValueKind::Reference) {
    PdfValue* held = source.Resolve(t);
    if (held && held->kind == ValueKind::String) value->SetEntry("/T", held->Clone());
  }
  value->TranslateReferences(m_output, row);
  return std::make_unique<FieldHolder>(std::move(value), number, m_source);
}

std::unique_ptr<FieldHolder> FormMerge::MakeTopLevel(PdfObject& holder, PDFInput& source, int row,
                                                     int number) {
  std::unique_ptr<FieldHolder> field = MakeHolder(holder, source, row, number);
  // Under the one output form a field would take the output's defaults
  // instead of its own form's; an input default that is the output's own
  // need not be repeated.
  const PdfValue* da = m_tree.defaultAppearance();
  if (da && !field->Dict()->Get("/DA") && da->text.view() != kOutputAppearance)
    field->Dict()->SetEntry("/DA", da->Clone());
  const PdfValue* q = m_tree.defaultQuadding();
  if (q && !field->Dict()->Get("/Q") && !(q->kind == ValueKind::Integer && q->number == 0))
    field->Dict()->SetEntry("/Q", q->Clone());
  return field;
}

namespace {

std::string_view AppearanceOf(const PdfValue* da) {
  return da && da->kind == ValueKind::String ? da->text.view() : kOutputAppearance;
}

int QuaddingOf(const PdfValue* q) {
  return q && q->kind == ValueKind::Integer ? q->number : 0;
}

}  // namespace

FormMerge::FormDefaults FormMerge::DefaultsLost(const FieldHolder& kept,
                                                const PdfValue& dropped) const {
  FormDefaults lost;
  const PdfValue* da = dropped.Get("/DA");
  if (!da) da = m_tree.defaultAppearance();
  const std::string_view appearance = AppearanceOf(da);
  if (appearance != AppearanceOf(kept.Dict()->Get("/DA")))
    lost.da = std::make_unique<PdfValue>(std::string(appearance).c_str());
  const PdfValue* q = dropped.Get("/Q");
  if (!q) q = m_tree.defaultQuadding();
  if (QuaddingOf(q) != QuaddingOf(kept.Dict()->Get("/Q")))
    lost.q = PdfValue::MakeInteger(QuaddingOf(q));
  return lost;
}

void FormMerge::InheritDefaults(FieldHolder& kid, int parent) {
  auto it = m_kidDefaults.find(parent);
  if (it == m_kidDefaults.end()) return;
  if (it->second.da && !kid.Dict()->Get("/DA")) kid.Dict()->SetEntry("/DA", it->second.da->Clone());
  if (it->second.q && !kid.Dict()->Get("/Q")) kid.Dict()->SetEntry("/Q", it->second.q->Clone());
}

void FormMerge::AddChild(std::unique_ptr<FieldHolder> child) {
  size_t slot = m_children.size();
  m_childSlot[child->objNum] = slot;
  if (m_settled)
    m_childrenOf[ParentNumber(*child)].push_back(slot);
  else
    child->cell = CellFor(ParentNumber(*child));
  // Almost every entry below the top level waits for close untouched.
  m_store.SetAside(*child);
  m_children.push_back(std::move(child));
}

// Appends a reference unless the field lists number already.
void FormMerge::AddKid(FieldHolder& field, int number) {
  PdfValue* kids = KidsArray(field);
  if (!kids) return;
  if (!field.kidsIndexed) {
    field.kidsIndexed = true;
    field.kidNumbers = std::make_unique<std::unordered_set<int>>();
    field.kidTail = nullptr;
    for (PdfValue* e = kids->FirstElement(); e; e = e->NextSibling()) {
      if (e->kind == ValueKind::Reference) field.kidNumbers->insert(e->number);
      field.kidTail = e;
    }
  }
  if (!field.kidNumbers->insert(number).second) return;
  std::unique_ptr<PdfValue> reference = PdfValue::MakeReference(number);
  PdfValue* added = reference.get();
  if (field.kidTail)
    field.kidTail->SetNextSibling(std::move(reference));
  else
    kids->first = std::move(reference);
  ++kids->number;
  field.kidTail = added;
}

size_t FormMerge::Root(size_t cell) {
  while (m_cells[cell].link != cell) {
    m_cells[cell].link = m_cells[m_cells[cell].link].link;
    cell = m_cells[cell].link;
  }
  return cell;
}

size_t FormMerge::CellFor(int number) {
  auto it = m_cellOf.find(number);
  if (it != m_cellOf.end()) return Root(it->second);
  size_t cell = m_cells.size();
  m_cells.push_back(ParentCell{number, cell});
  m_cellOf.emplace(number, cell);
  return cell;
}

void FormMerge::JoinParent(int from, int to) {
  auto it = m_cellOf.find(from);
  if (it == m_cellOf.end() || from == to) return;
  size_t moved = Root(it->second);
  m_cellOf.erase(it);
  auto target = m_cellOf.find(to);
  if (target == m_cellOf.end()) {
    m_cells[moved].number = to;
    m_cellOf.emplace(to, moved);
    return;
  }
  size_t root = Root(target->second);
  if (root != moved) m_cells[moved].link = root;
}

void FormMerge::SettleParents() {
  for (const auto& child : m_children) {
    if (!child || child->cell == FieldHolder::kNoCell) continue;
    int parent = m_cells[Root(child->cell)].number;
    if (parent != ParentNumber(*child)) SetParentEntry(*child, parent);
    child->cell = FieldHolder::kNoCell;
  }
  for (const auto& field : m_fields) {
    field->kidsIndexed = false;
    field->kidNumbers.reset();
    field->kidTail = nullptr;
  }
  std::vector<ParentCell>().swap(m_cells);
  m_cellOf.clear();
  m_settled = true;
}

// The index by parent may hold stale slots (entries that moved on); each use
// checks the entry's current /Parent.
void FormMerge::Reparent(int from, int to) {
  auto it = m_childrenOf.find(from);
  if (it == m_childrenOf.end() || from == to) return;
  std::vector<size_t> slots = std::move(it->second);
  m_childrenOf.erase(it);
  std::vector<size_t>& target = m_childrenOf[to];
  for (size_t slot : slots) {
    FieldHolder* entry = m_children[slot].get();
    if (!entry || ParentNumber(*entry) != from) continue;
    SetParentEntry(*entry, to);
    target.push_back(slot);
  }
}

void FormMerge::SetParent(FieldHolder& entry, int parent) {
  SetParentEntry(entry, parent);
  auto slot = m_childSlot.find(entry.objNum);
  if (slot != m_childSlot.end()) m_childrenOf[parent].push_back(slot->second);
}

int FormMerge::ResolveAlias(int number) const {
  for (size_t step = 0; step <= m_alias.size(); ++step) {
    auto it = m_alias.find(number);
    if (it == m_alias.end()) break;
    number = it->second;
  }
  return number;
}

void FormMerge::StoreField(PdfObject& holder, PDFInput& source, int row) {
  m_store.Trim();
  PdfValue* dict = holder.value.get();
  if (!dict || !dict->IsDictionary()) return;
  const int number = m_output.RefNum(holder.objNum, row);
  // An object met a second time is filed once.
  if (m_childSlot.count(number) || m_fieldSlot.count(number)) return;

  // A field that its parent's /Kids lists has that parent, whatever its
  // back-link says.
  const FieldTree::Node* node = m_tree.Find(holder.objNum);
  const bool restore = node && node->parent > 0 && RefNumber(dict->Get(kParent)) != node->parent;
  if (dict->Get(kParent) || restore) {
    std::unique_ptr<FieldHolder> copy = MakeHolder(holder, source, row, number);
    if (restore)
      copy->Dict()->SetEntry(kParent, PdfValue::MakeReference(m_output.RefNum(node->parent, row)));
    int parent = ParentNumber(*copy);
    InheritDefaults(*copy, parent);
    int target = ResolveAlias(parent);
    if (target != parent) copy->Dict()->SetEntry(kParent, PdfValue::MakeReference(target));
    AddChild(std::move(copy));
    auto field = m_fieldSlot.find(target);
    if (field != m_fieldSlot.end()) AddKid(*m_fields[field->second], number);
    return;
  }
  if (!dict->Get("/T")) {
    if (!node || !node->kids) {
      DiagPrintf("assertion failed in StoreField\n");
      return;
    }
    // An unnamed field at the top of its form: its kids' names are the
    // full names, so it is kept, but it merges with nothing.
    m_fieldSlot[number] = m_fields.size();
    m_fields.push_back(MakeTopLevel(holder, source, row, number));
    return;
  }
  DynString name = NameOf(holder);
  auto first = m_firstByName.find(std::string(name.view()));
  if (first == m_firstByName.end()) {
    size_t slot = m_fields.size();
    m_fields.push_back(MakeTopLevel(holder, source, row, number));
    m_fieldSlot[number] = slot;
    m_firstByName.emplace(std::string(name.view()), slot);
    return;
  }
  MergeTopLevel(first->second, holder, source, row, number);
}

void FormMerge::MergeTopLevel(size_t slot, PdfObject& holder, PDFInput& source, int row,
                              int number) {
  FieldHolder& field = *m_fields[slot];
  const bool fieldKids = HasKids(field);
  const bool newKids = HasKids(holder);

  if (fieldKids && newKids) {
    // The filed field takes the new one's number, which the rest of this
    // input refers to; the new dictionary is not kept.
    const int old = field.objNum;
    JoinParent(old, number);
    PdfValue* sourceKids = holder.value->Get(kKids);
    sourceKids = source.Resolve(sourceKids);
    // The kids inherited their appearance defaults from the dictionary that
    // is not kept; where the one kept gives others, they take their own.
    FormDefaults defaults = DefaultsLost(field, *holder.value);
    if (defaults.da || defaults.q) m_kidDefaults[number] = std::move(defaults);
    if (sourceKids && sourceKids->IsArray()) {
      for (const PdfValue* kid = sourceKids->FirstElement(); kid; kid = kid->NextSibling()) {
        if (kid->kind != ValueKind::Reference || source.CanCopy(kid->number)) continue;
        const int kidNumber = m_output.RefNum(kid->number, row);
        AddKid(field, kidNumber);
        auto filed = m_childSlot.find(kidNumber);
        if (filed != m_childSlot.end()) InheritDefaults(*m_children[filed->second], number);
      }
    }
    m_fieldSlot.erase(old);
    field.objNum = number;
    m_fieldSlot[number] = slot;
    // While the old number's input is still being copied, its translation
    // stays in use: later references to it are led to the new number
    // instead of to whatever object would take the number next.
    if (field.source == m_source)
      m_alias[old] = number;
    else
      m_output.ReleaseObjectNumber(old);
    field.source = m_source;
    return;
  }

  if (fieldKids) {
    std::unique_ptr<FieldHolder> widget = MakeTopLevel(holder, source, row, number);
    RemoveKey(*widget, "/T");
    widget->Dict()->SetEntry(kParent, PdfValue::MakeReference(field.objNum));
    AddKid(field, number);
    AddChild(std::move(widget));
    return;
  }

  if (newKids) {
    std::unique_ptr<FieldHolder> moved = std::move(m_fields[slot]);
    m_fieldSlot.erase(moved->objNum);
    RemoveKey(*moved, "/T");
    moved->Dict()->SetEntry(kParent, PdfValue::MakeReference(number));
    std::unique_ptr<FieldHolder> fresh = MakeTopLevel(holder, source, row, number);
    AddKid(*fresh, moved->objNum);
    m_fields[slot] = std::move(fresh);
    m_fieldSlot[number] = slot;
    AddChild(std::move(moved));
    return;
  }

  // Two widgets that are each their own field: a new field takes both.
  const int parent = m_output.NewObjectNumber();
  std::unique_ptr<FieldHolder> widget = MakeTopLevel(holder, source, row, number);
  std::unique_ptr<PdfValue> dict = PdfValue::MakeDictionary();
  std::unique_ptr<PdfValue> kids = PdfValue::MakeArray();
  kids->AppendElement(PdfValue::MakeReference(number));
  kids->AppendElement(PdfValue::MakeReference(field.objNum));
  dict->SetEntry(kKids, std::move(kids));
  CopyEntry(*widget->Dict(), *dict, "/T");
  CopyEntry(*widget->Dict(), *dict, "/FT");
  CopyEntry(*widget->Dict(), *dict, "/DA");
  CopyEntry(*widget->Dict(), *dict, "/Ff");
  for (const char* key : {"/DV", "/Opt", "/MaxLen"}) CopyEntry(*widget->Dict(), *dict, key);
  int aaSlot = widget->Dict()->dict->FindSlot("/AA");
  if (aaSlot >= 0) {
    if (std::unique_ptr<PdfValue> aa = widget->Dict()->dict->TakeEntry(aaSlot))
      dict->SetEntry("/AA", std::move(aa));
  }
  RemoveKey(*widget, "/T");
  widget->Dict()->SetEntry(kParent, PdfValue::MakeReference(parent));

  std::unique_ptr<FieldHolder> moved = std::move(m_fields[slot]);
  m_fieldSlot.erase(moved->objNum);
  RemoveKey(*moved, "/T");
  moved->Dict()->SetEntry(kParent, PdfValue::MakeReference(parent));
  m_fields[slot] = std::make_unique<FieldHolder>(std::move(dict), parent, m_source);
  m_fieldSlot[parent] = slot;
  AddChild(std::move(widget));
  AddChild(std::move(moved));
}

// --- what the field tree adds ------------------------------------------------

void FormMerge::CopyFromTree(PDFInput& source, int number) {
  ObjectCopier copier(&source, &m_output, false);
  std::unique_ptr<PdfValue> reference = PdfValue::MakeReference(number);
  copier.Visit(reference.get(), -1);
}

void FormMerge::FinishSource(PDFInput& source, const PdfValue& form) {
  {
    std::unique_ptr<PdfObject> held;
    PdfValue* flags = FieldTree::Resolve(source, form.Get("/SigFlags"), held);
    if (flags && flags->kind == ValueKind::Integer)
      m_sigFlags = std::max(m_sigFlags, 0) | flags->number;
  }
  PrepareSource(source);
  if (m_tree.empty() || !source.output) return;
  // Widgets that no copied page showed: those that lie on no page at all
  // belong to the copy, those on a page left out do not.
  bool offPageRead = false;
  std::unordered_set<int> offPage;
  for (size_t i = 0; i < m_tree.nodes().size(); ++i) {
    const FieldTree::Node node = m_tree.nodes()[i];
    if (node.kids || !source.CanCopy(node.number)) continue;
    std::unique_ptr<PdfObject> held;
    std::unique_ptr<PdfValue> reference = PdfValue::MakeReference(node.number);
    PdfValue* widget = FieldTree::Resolve(source, reference.get(), held);
    if (!widget || !widget->IsDictionary()) continue;
    if (const int page = RefNumber(widget->Get("/P")); page > 0 && !source.PageCopied(page)) {
      std::unique_ptr<PdfObject> pageHeld;
      std::unique_ptr<PdfValue> pageReference = PdfValue::MakeReference(page);
      PdfValue* target = FieldTree::Resolve(source, pageReference.get(), pageHeld);
      PdfValue* type = target && target->IsDictionary() ? target->Get(kType) : nullptr;
      if (type && type->IsName("/Page")) continue;
    }
    if (!offPageRead) {
      offPage = FieldTree::AnnotsOfPagesNotCopied(source);
      offPageRead = true;
    }
    if (offPage.count(node.number)) continue;
    held.reset();
    CopyFromTree(source, node.number);
  }
  // Every field above a filed one is filed: a kid without its back-link
  // does not lead the copy to its parent.
  for (size_t i = 0; i < m_tree.nodes().size(); ++i) {
    const FieldTree::Node* node = &m_tree.nodes()[i];
    if (source.CanCopy(node->number)) continue;
    for (size_t steps = 0; node && node->parent > 0 && steps < m_tree.nodes().size(); ++steps) {
      if (source.CanCopy(node->parent)) CopyFromTree(source, node->parent);
      node = m_tree.Find(node->parent);
    }
  }
}

// --- the same-name merge at close -------------------------------------------

void FormMerge::IndexChildren() {
  m_childSlot.clear();
  m_childrenOf.clear();
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (!m_children[i]) continue;
    m_childSlot[m_children[i]->objNum] = i;
    m_childrenOf[ParentNumber(*m_children[i])].push_back(i);
  }
}

FieldHolder* FormMerge::Lookup(int number) const {
  if (auto it = m_fieldSlot.find(number); it != m_fieldSlot.end())
    return m_fields[it->second].get();
  if (auto it = m_childSlot.find(number); it != m_childSlot.end())
    return m_children[it->second].get();
  return nullptr;
}

void FormMerge::Drop(FieldHolder& entry) {
  const int number = entry.objNum;
  auto it = m_childSlot.find(number);
  if (it == m_childSlot.end()) return;
  size_t slot = it->second;
  m_childSlot.erase(it);
  m_pending.erase(&entry);
  m_output.ReleaseObjectNumber(number);
  m_children[slot].reset();
}

void FormMerge::Flush(FieldHolder& holder) {
  auto it = m_pending.find(&holder);
  if (it == m_pending.end()) return;
  PendingKids pending = std::move(it->second);
  m_pending.erase(it);
  if (PdfValue* kids = KidsArray(holder)) RemoveRefs(*kids, pending.removed);
  if (pending.added.empty()) return;
  PdfValue* kids = KidsArray(holder);
  if (!kids) {
    holder.value->SetEntry(kKids, PdfValue::MakeArray());
    kids = holder.value->Get(kKids);
  }
  ElementAppender append(*kids);
  for (int number : pending.added) append.Append(PdfValue::MakeReference(number));
}

void FormMerge::FlushAll() {
  while (!m_pending.empty()) Flush(*m_pending.begin()->first);
}

bool FormMerge::MergePass() {
  std::stable_sort(
      m_children.begin(), m_children.end(),
      [](const std::unique_ptr<FieldHolder>& a, const std::unique_ptr<FieldHolder>& b) {
        return CompareFields(a.get(), b.get()) < 0;
      });
  IndexChildren();
  size_t filled = 0;
  while (filled < m_children.size() && m_children[filled]) ++filled;

  bool changed = false;
  int previousParent = 0;
  DynString previousName;
  size_t runStart = 0;
  for (size_t b = 0; b <= filled; ++b) {
    m_store.Trim();
    int parent = 0;
    bool named = false;
    DynString name;
    if (b < filled) {
      FieldHolder& entry = *m_children[b];
      parent = ParentNumber(entry);
      named = HasName(entry);
      name = NameOf(entry);
      // A widget's value belongs to its field.
      if (!named && HasValue(entry)) {
        auto field = m_fieldSlot.find(parent);
        PdfValue* v = field != m_fieldSlot.end() ? entry.Dict()->Get("/V") : nullptr;
        if (v) {
          m_fields[field->second]->Dict()->SetEntry("/V", v->Clone());
          RemoveKey(entry, "/V");
        }
      }
    }
    bool ends =
        b == filled || parent != previousParent || !named || name.view() != previousName.view();
    if (!ends) continue;
    if (b - runStart >= 2 && !previousName.empty() && MergeRun(runStart, b, previousParent))
      changed = true;
    previousName = name;
    previousParent = parent;
    runStart = b;
  }
  FlushAll();
  return changed;
}

bool FormMerge::MergeRun(size_t start, size_t end, int parent) {
  std::vector<FieldHolder*> run;
  std::unordered_set<int> numbers;
  for (size_t i = start; i < end; ++i) {
    if (!m_children[i]) continue;
    run.push_back(m_children[i].get());
    numbers.insert(m_children[i]->objNum);
  }
  if (run.size() < 2) return false;
  for (FieldHolder* entry : run) Flush(*entry);
  FieldHolder* first = run.front();
  FieldHolder* parentHolder = Lookup(parent);
  // A field that names itself as parent is no parent to merge under.
  if (parentHolder && numbers.count(parentHolder->objNum)) parentHolder = nullptr;

  if (HasKids(*first)) {
    // The others fold into the first.
    PdfValue* kids = KidsArray(*first);
    if (!kids) return false;
    numbers.erase(first->objNum);
    if (parentHolder) m_pending[parentHolder].removed.insert(numbers.begin(), numbers.end());
    std::unordered_set<int> present;
    for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
      if (kid->kind == ValueKind::Reference) present.insert(kid->number);
    ElementAppender append(*kids);
    for (size_t i = 1; i < run.size(); ++i) {
      FieldHolder& other = *run[i];
      if (HasKids(other)) {
        if (PdfValue* theirs = KidsArray(other)) {
          for (const PdfValue* kid = theirs->FirstElement(); kid; kid = kid->NextSibling())
            if (kid->kind == ValueKind::Reference && present.insert(kid->number).second)
              append.Append(PdfValue::MakeReference(kid->number));
        }
        Reparent(other.objNum, first->objNum);
        Drop(other);
      } else {
        if (present.insert(other.objNum).second)
          append.Append(PdfValue::MakeReference(other.objNum));
        RemoveKey(other, "/T");
        SetParent(other, first->objNum);
      }
    }
    return true;
  }

  if (!parentHolder) return false;
  const int field = m_output.NewObjectNumber();
  std::unique_ptr<PdfValue> dict = PdfValue::MakeDictionary();
  CopyEntry(*first->Dict(), *dict, "/T");
  CopyEntry(*first->Dict(), *dict, "/Parent");
  // The field takes what makes it a field from its widgets: type, flags,
  // value, options.
  for (const char* key : {"/FT", "/AA", "/Ff", "/V", "/DV", "/Opt", "/MaxLen"}) {
    for (FieldHolder* entry : run) {
      if (const PdfValue* value = entry->Dict()->Get(key)) {
        dict->SetEntry(key, value->Clone());
        break;
      }
    }
  }
  PendingKids& parentKids = m_pending[parentHolder];
  parentKids.removed.insert(numbers.begin(), numbers.end());
  std::unique_ptr<PdfValue> kids = PdfValue::MakeArray();
  ElementAppender append(*kids);
  for (FieldHolder* entry : run) {
    RemoveKey(*entry, "/T");
    if (HasKids(*entry)) {
      if (PdfValue* theirs = KidsArray(*entry)) {
        for (const PdfValue* kid = theirs->FirstElement(); kid; kid = kid->NextSibling()) {
          if (kid->kind != ValueKind::Reference) continue;
          auto slot = m_childSlot.find(kid->number);
          if (slot == m_childSlot.end() || !m_children[slot->second]) continue;
          append.Append(PdfValue::MakeReference(kid->number));
          SetParent(*m_children[slot->second], field);
        }
      }
      Drop(*entry);
    } else {
      SetParent(*entry, field);
      append.Append(PdfValue::MakeReference(entry->objNum));
    }
  }
  parentKids.added.push_back(field);
  dict->SetEntry(kKids, std::move(kids));
  AddChild(std::make_unique<FieldHolder>(std::move(dict), field, m_source));
  return true;
}

// --- writing ------------------------------------------------------------------

void FormMerge::WriteFormResources() {
  m_fonts.WriteFormResources();
}

void FormMerge::PruneTree() {
  auto filed = [this](int number) {
    return m_fieldSlot.count(number) > 0 || m_childSlot.count(number) > 0;
  };
  auto prune = [&](FieldHolder& entry) {
    PdfValue* kids = KidsArray(entry);
    if (!kids) return;
    std::unordered_set<int> seen;
    std::unordered_set<int> gone;
    bool duplicate = false;
    for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling()) {
      if (kid->kind != ValueKind::Reference) continue;
      // A kid whose back-link names another field (or none) is that
      // field's: listed here too it would be a field twice, or a loop.
      const FieldHolder* listed = Lookup(kid->number);
      if (!listed || ParentNumber(*listed) != entry.objNum)
        gone.insert(kid->number);
      else if (!seen.insert(kid->number).second)
        duplicate = true;
    }
    RemoveRefs(*kids, gone);
    if (!duplicate) return;
    seen.clear();
    int removed = 0;
    for (std::unique_ptr<PdfValue>* slot = &kids->first; *slot;) {
      PdfValue& element = **slot;
      if (element.kind == ValueKind::Reference && !seen.insert(element.number).second) {
        std::unique_ptr<PdfValue> twice = std::move(*slot);
        *slot = std::move(twice->m_nextEl);
        ++removed;
      } else {
        slot = &element.m_nextEl;
      }
    }
    kids->number = std::max(0, kids->number - removed);
  };
  for (const auto& field : m_fields) prune(*field);
  std::vector<size_t> orphans;
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (!m_children[i]) continue;
    prune(*m_children[i]);
    if (!filed(ParentNumber(*m_children[i]))) orphans.push_back(i);
  }
  // A field whose parent could not be copied: without its back-link it is
  // a field of its own when it has a name, else a widget outside the form.
  for (size_t i : orphans) {
    FieldHolder& child = *m_children[i];
    RemoveKey(child, "/Parent");
    DynString name = NameOf(child);
    if (!HasName(child) || m_firstByName.count(std::string(name.view()))) continue;
    m_childSlot.erase(child.objNum);
    // A top-level field stays in memory: its /Kids are appended to.
    m_store.Forget(child);
    m_fieldSlot[child.objNum] = m_fields.size();
    m_firstByName.emplace(std::string(name.view()), m_fields.size());
    m_fields.push_back(std::move(m_children[i]));
  }
}

void FormMerge::WriteForms() {
  WriteFormResources();
  SettleParents();
  PruneTree();
  // Every changed pass leaves fewer named entries, so the passes end; the
  // bound only guards against a mistake turning into a hang.
  size_t passes = m_children.size() + 2;
  while (passes-- > 0 && MergePass()) {
  }
  for (const auto& field : m_fields) field->Write(&m_output, 0);
  // Each child read back for its write is let go at once.
  for (auto& child : m_children) {
    if (child) child->Write(&m_output, 0);
    child.reset();
  }
  if (!m_fields.empty()) WriteAcroForm();
  Clear();
}

// One /DR: the inputs' merged resources, their /Font completed with the
// names that the appearances use; a dictionary must not name a key twice.
void FormMerge::WriteResources() {
  const PdfDict& names = *m_fonts.FormFontNames().dict;
  const PdfValue* dr = m_extra->Get("/DR");
  m_output.WriteToken("/DR");
  m_output.WriteToken("<<");
  bool fontWritten = false;
  if (dr && dr->IsDictionary()) {
    for (int i = 0; i < dr->dict->entryCount(); ++i) {
      const char* key = nullptr;
      const PdfValue* value = dr->dict->EntryAt(i, &key);
      if (!value || !key) continue;
      if (std::strcmp(key, "/Font") == 0) {
        if (!value->IsDictionary()) continue;
        m_output.WriteToken("/Font");
        m_output.WriteToken("<<");
        m_output.WriteDict(value->dict.get(), 0, false);
        for (int j = 0; j < names.entryCount(); ++j) {
          const char* name = nullptr;
          const PdfValue* font = names.EntryAt(j, &name);
          if (!font || !name || value->dict->Lookup(name)) continue;
          m_output.WriteToken(name);
          m_output.WriteValue(font, 0);
        }
        m_output.WriteToken(">>");
        fontWritten = true;
        continue;
      }
      m_output.WriteToken(key);
      m_output.WriteValue(value, 0);
    }
  }
  if (!fontWritten) {
    m_output.WriteToken("/Font");
    m_output.WriteDict(&names, 0, true);
  }
  m_output.WriteToken(">>");
}

void FormMerge::WriteAcroForm() {
  const int number = m_output.NewObjectNumber();
  m_output.Catalog().SetEntry("/AcroForm", PdfValue::MakeReference(number));
  if (!m_output.BeginObject(number, 0)) return;
  m_output.WriteToken("<<");
  m_output.WriteToken("/Fields");
  m_output.WriteToken("[");
  for (const auto& field : m_fields) m_output.WriteReference(field->objNum, 0);
  m_output.WriteToken("]");
  WriteResources();
  m_output.WriteToken("/DA");
  m_output.WriteToken(kOutputAppearance.data());
  if (m_sigFlags >= 0) {
    m_output.WriteToken("/SigFlags");
    m_output.WriteValue(PdfValue::MakeInteger(m_sigFlags).get(), 0);
  }
  for (int i = 0; i < m_extra->dict->entryCount(); ++i) {
    const char* key = nullptr;
    const PdfValue* value = m_extra->dict->EntryAt(i, &key);
    if (!value || !key || std::strcmp(key, "/DR") == 0) continue;
    m_output.WriteToken(key);
    m_output.WriteValue(value, 0);
  }
  m_output.WriteToken(">>");
  m_output.EndObj();
}

void FormMerge::Clear() {
  std::vector<std::unique_ptr<FieldHolder>>().swap(m_fields);
  std::vector<std::unique_ptr<FieldHolder>>().swap(m_children);
  m_store.Clear();
  m_fieldSlot.clear();
  m_childSlot.clear();
  m_firstByName.clear();
  m_childrenOf.clear();
  m_pending.clear();
  std::vector<ParentCell>().swap(m_cells);
  m_cellOf.clear();
  m_settled = false;
  m_alias.clear();
  m_kidDefaults.clear();
  m_tree.Clear();
  m_treeRead = false;
  m_sigFlags = -1;
  m_extra = PdfValue::MakeDictionary();
  m_fonts.Clear();
  m_fonts.keepFonts = true;
}
