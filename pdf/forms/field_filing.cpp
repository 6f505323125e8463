#include "pdf/forms/field_filing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/diag.h"
#include "pdf/forms/acro_form_writer.h"
#include "pdf/forms/field_lists.h"
#include "pdf/forms/field_rename.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/object_copier.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

bool HasKids(const PdfObject& field) {
  return field.value && field.value->Get(kKids) != nullptr;
}

}  // namespace

FieldFiling::FieldFiling(PdfOutput& output, FieldLists& lists) : m_output(output), m_lists(lists) {}

void FieldFiling::BeginSource() {
  if (m_mode == FormsMode::Rename) SetAsideClosedFields();
  ++m_source;
  m_alias.clear();
  m_kidDefaults.clear();
  m_tree.Clear();
  m_treeRead = false;
}

// In the rename mode no later input joins a field of one closed: its
// top-level fields wait for close in the store like the rest, and what
// told them apart for joins within their input goes.
void FieldFiling::SetAsideClosedFields() {
  // Nor do their parents change again: the children filed so far take
  // theirs now, and their cells go.
  SettleParents();
  for (; m_closedFields < m_lists.fields.size(); ++m_closedFields) {
    FieldHolder& field = *m_lists.fields[m_closedFields];
    field.SettleKids();
    m_lists.store.SetAside(field);
  }
  m_lists.byContent.clear();
  m_lists.renamedSlots.clear();
}

void FieldFiling::PrepareSource(PDFInput& source) {
  if (m_treeRead) return;
  m_treeRead = true;
  m_tree.Read(source);
}

std::unique_ptr<FieldHolder> FieldFiling::MakeHolder(PdfObject& holder, PDFInput& source, int row,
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

std::unique_ptr<FieldHolder> FieldFiling::MakeTopLevel(PdfObject& holder, PDFInput& source, int row,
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

FieldFiling::FormDefaults FieldFiling::DefaultsLost(const FieldHolder& kept,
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

void FieldFiling::InheritDefaults(FieldHolder& kid, int parent) {
  auto it = m_kidDefaults.find(parent);
  if (it == m_kidDefaults.end()) return;
  if (it->second.da && !kid.Dict()->Get("/DA")) kid.Dict()->SetEntry("/DA", it->second.da->Clone());
  if (it->second.q && !kid.Dict()->Get("/Q")) kid.Dict()->SetEntry("/Q", it->second.q->Clone());
}

void FieldFiling::AddChild(std::unique_ptr<FieldHolder> child) {
  const auto cell = static_cast<uint32_t>(m_cells.CellFor(child->ParentNumber()));
  const size_t at = m_lists.AddChild(std::move(child)) - m_cellsBase;
  if (m_childCells.size() <= at) m_childCells.resize(at + 1, kNoCell);
  m_childCells[at] = cell;
}

void FieldFiling::SettleParents() {
  for (size_t at = 0; at < m_childCells.size(); ++at) {
    const size_t slot = m_cellsBase + at;
    if (slot >= m_lists.children.size()) break;
    FieldHolder* child = m_lists.children[slot].get();
    if (!child || m_childCells[at] == kNoCell) continue;
    int parent = m_cells.NumberOf(m_childCells[at]);
    if (parent != child->ParentNumber()) child->SetParentEntry(parent);
  }
  std::vector<uint32_t>().swap(m_childCells);
  m_cellsBase = m_lists.children.size();
  m_cells.Clear();
}

// Appends a reference unless the field lists number already.
void FieldFiling::AddKid(FieldHolder& field, int number) {
  field.AddKid(number, m_lists.store);
}

void FieldFiling::Settle() {
  SettleParents();
  // The top-level fields wait for close in the store like the rest: their
  // kids, now values of their arrays, are most of what the form holds.
  for (const auto& field : m_lists.fields) {
    field->SettleKids();
    m_lists.store.SetAside(*field);
  }
  m_lists.store.kids().Clear();
  m_cells.Clear();
}

int FieldFiling::ResolveAlias(int number) const {
  for (size_t step = 0; step <= m_alias.size(); ++step) {
    auto it = m_alias.find(number);
    if (it == m_alias.end()) break;
    number = it->second;
  }
  return number;
}

void FieldFiling::StoreField(PdfObject& holder, PDFInput& source, int row) {
  m_lists.store.Trim();
  PdfValue* dict = holder.value.get();
  if (!dict || !dict->IsDictionary()) return;
  const int number = m_output.RefNum(holder.objNum, row);
  // An object met a second time is filed once.
  if (m_lists.Holds(number)) return;

  // A field that its parent's /Kids lists has that parent, whatever its
  // back-link says.
  const FieldTree::Node* node = m_tree.Find(holder.objNum);
  const bool restore =
      node && node->parent > 0 && ReferenceNumber(dict->Get(kParent)) != node->parent;
  if (dict->Get(kParent) || restore) {
    std::unique_ptr<FieldHolder> copy = MakeHolder(holder, source, row, number);
    if (restore)
      copy->Dict()->SetEntry(kParent, PdfValue::MakeReference(m_output.RefNum(node->parent, row)));
    int parent = copy->ParentNumber();
    InheritDefaults(*copy, parent);
    // Only a named kid can meet another of its name.
    if (copy->Dict()->Get("/T")) {
      m_lists.store.KeepDigest(*copy, m_digests.Of(source, *dict));
    }
    int target = ResolveAlias(parent);
    if (target != parent) copy->Dict()->SetEntry(kParent, PdfValue::MakeReference(target));
    AddChild(std::move(copy));
    if (const size_t field = m_lists.fieldSlot.Find(target); field != SlotIndex::kNone)
      AddKid(*m_lists.fields[field], number);
    return;
  }
  const PdfValue* t = dict->Get("/T");
  DynString name = FieldHolder::NameOf(holder);
  if (!t || (t->kind == ValueKind::String && name.empty())) {
    if (!t && (!node || !node->kids)) {
      DiagPrintf("assertion failed in StoreField\n");
      return;
    }
    // An unnamed field at the top of its form, or one whose name is empty:
    // it is a field of its own (its kids' names are the full names), but
    // no name joins it with another.
    m_lists.fieldSlot.Set(number, m_lists.fields.size());
    m_lists.fields.push_back(MakeTopLevel(holder, source, row, number));
    return;
  }
  std::string key(name.view());
  if (!m_lists.takenNames.Contains(key)) {
    size_t slot = m_lists.fields.size();
    m_lists.fields.push_back(MakeTopLevel(holder, source, row, number));
    m_lists.fieldSlot.Set(number, slot);
    m_lists.takenNames.Intern(key);
    const FieldDigest::Value digest = m_digests.Of(source, *holder.value);
    key.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    m_lists.byContent.emplace(std::move(key), slot);
    return;
  }
  JoinOrRename(holder, source, row, number, key);
}

void FieldFiling::JoinOrRename(PdfObject& holder, PDFInput& source, int row, int number,
                               const std::string& name) {
  const FieldDigest::Value digest = m_digests.Of(source, *holder.value);
  std::string content = name;
  content.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  auto same = m_lists.byContent.find(content);
  // In the rename mode fields join only within one input.
  if (same != m_lists.byContent.end() &&
      (m_mode == FormsMode::Merge || m_lists.fields[same->second]->source == m_source)) {
    const size_t slot = same->second;
    if (!m_lists.renamedSlots.count(slot)) {
      MergeTopLevel(slot, holder, source, row, number);
      return;
    }
    // The field kept may be the new one's dictionary: it keeps the name.
    std::unique_ptr<PdfValue> title = m_lists.fields[slot]->Dict()->Get("/T")->Clone();
    MergeTopLevel(slot, holder, source, row, number);
    m_lists.fields[slot]->Dict()->SetEntry("/T", std::move(title));
    return;
  }
  int& suffix = m_lists.lastSuffix[name];
  std::string renamed;
  do {
    suffix = std::max(suffix, 1) + 1;
    renamed = SuffixedName(name, suffix);
  } while (m_lists.takenNames.Contains(renamed));
  const size_t slot = m_lists.fields.size();
  std::unique_ptr<FieldHolder> field = MakeTopLevel(holder, source, row, number);
  field->Dict()->SetEntry("/T", TitleValue(renamed));
  m_lists.fields.push_back(std::move(field));
  m_lists.fieldSlot.Set(number, slot);
  m_lists.takenNames.Intern(renamed);
  m_lists.renamedSlots.insert(slot);
  // A later copy with the same content joins this one.
  m_lists.byContent[content] = slot;
}

void FieldFiling::MergeTopLevel(size_t slot, PdfObject& holder, PDFInput& source, int row,
                                int number) {
  FieldHolder& field = *m_lists.fields[slot];
  const bool fieldKids = field.HasKids();
  const bool newKids = HasKids(holder);

  if (fieldKids && newKids) {
    // The filed field takes the new one's number, which the rest of this
    // input refers to; the new dictionary is not kept.
    const int old = field.objNum;
    m_cells.Join(old, number);
    PdfValue* sourceKids = holder.value->Get(kKids);
    sourceKids = source.Resolve(sourceKids);
    // The kids inherited their appearance defaults from the dictionary that
    // is not kept; where the one kept gives others, they take their own.
    FormDefaults defaults = DefaultsLost(field, *holder.value);
    if (defaults.da || defaults.q) m_kidDefaults[number] = std::move(defaults);
    // Only kids that take defaults ask where they lie.
    const bool inherit = m_kidDefaults.count(number) > 0;
    if (sourceKids && sourceKids->IsArray()) {
      for (const PdfValue* kid = sourceKids->FirstElement(); kid; kid = kid->NextSibling()) {
        if (kid->kind != ValueKind::Reference || source.CanCopy(kid->number)) continue;
        const int kidNumber = m_output.RefNum(kid->number, row);
        AddKid(field, kidNumber);
        if (!inherit) continue;
        if (const size_t filed = m_lists.ChildSlot(kidNumber); filed != SlotIndex::kNone)
          InheritDefaults(*m_lists.children[filed], number);
      }
    }
    m_lists.fieldSlot.Erase(old);
    field.objNum = number;
    m_lists.fieldSlot.Set(number, slot);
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
    widget->RemoveKey("/T");
    widget->Dict()->SetEntry(kParent, PdfValue::MakeReference(field.objNum));
    AddKid(field, number);
    AddChild(std::move(widget));
    return;
  }

  if (newKids) {
    std::unique_ptr<FieldHolder> moved = std::move(m_lists.fields[slot]);
    m_lists.fieldSlot.Erase(moved->objNum);
    moved->RemoveKey("/T");
    moved->Dict()->SetEntry(kParent, PdfValue::MakeReference(number));
    std::unique_ptr<FieldHolder> fresh = MakeTopLevel(holder, source, row, number);
    AddKid(*fresh, moved->objNum);
    m_lists.fields[slot] = std::move(fresh);
    m_lists.fieldSlot.Set(number, slot);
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
  widget->CopyEntryTo(*dict, "/T");
  widget->CopyEntryTo(*dict, "/FT");
  widget->CopyEntryTo(*dict, "/DA");
  widget->CopyEntryTo(*dict, "/Ff");
  for (const char* key : {"/DV", "/Opt", "/MaxLen"}) widget->CopyEntryTo(*dict, key);
  int aaSlot = widget->Dict()->dict->FindSlot("/AA");
  if (aaSlot >= 0) {
    if (std::unique_ptr<PdfValue> aa = widget->Dict()->dict->TakeEntry(aaSlot))
      dict->SetEntry("/AA", std::move(aa));
  }
  widget->RemoveKey("/T");
  widget->Dict()->SetEntry(kParent, PdfValue::MakeReference(parent));

  std::unique_ptr<FieldHolder> moved = std::move(m_lists.fields[slot]);
  m_lists.fieldSlot.Erase(moved->objNum);
  moved->RemoveKey("/T");
  moved->Dict()->SetEntry(kParent, PdfValue::MakeReference(parent));
  m_lists.fields[slot] = std::make_unique<FieldHolder>(std::move(dict), parent, m_source);
  m_lists.fieldSlot.Set(parent, slot);
  AddChild(std::move(widget));
  AddChild(std::move(moved));
}

void FieldFiling::CopyFromTree(PDFInput& source, int number) {
  ObjectCopier copier(&source, &m_output, false);
  std::unique_ptr<PdfValue> reference = PdfValue::MakeReference(number);
  copier.Visit(reference.get(), -1);
}

void FieldFiling::FinishSource(PDFInput& source, const PdfValue& form) {
  {
    ValueHandle flags = source.Get(form.Get("/SigFlags"), Hold::Transient);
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
    ValueHandle widget = source.Get(node.number, Hold::Transient);
    if (!widget.IsDictionary()) continue;
    if (const int page = ReferenceNumber(widget->Get("/P")); page > 0 && !source.PageCopied(page)) {
      ValueHandle target = source.Get(page, Hold::Transient);
      PdfValue* type = target.IsDictionary() ? target->Get(kType) : nullptr;
      if (type && type->IsName("/Page")) continue;
    }
    if (!offPageRead) {
      offPage = FieldTree::AnnotsOfPagesNotCopied(source);
      offPageRead = true;
    }
    if (offPage.count(node.number)) continue;
    widget = ValueHandle();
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

void FieldFiling::Clear() {
  m_cells.Clear();
  std::vector<uint32_t>().swap(m_childCells);
  m_cellsBase = 0;
  m_alias.clear();
  m_kidDefaults.clear();
  m_tree.Clear();
  m_treeRead = false;
  m_sigFlags = -1;
  m_closedFields = 0;
}
