#include "pdf/forms/same_name_merge.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

#include "pdf/forms/field_lists.h"
#include "pdf/forms/field_rename.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_output.h"

namespace {

// Removes every reference to one of numbers, in one pass over the array.
void RemoveRefs(PdfValue& array, const std::unordered_set<int>& numbers) {
  if (numbers.empty()) return;
  array.RemoveElementsIf([&](const PdfValue& element) {
    return element.kind == ValueKind::Reference && numbers.count(element.number) > 0;
  });
}

}  // namespace

SameNameMerge::SameNameMerge(PdfOutput& output, FieldLists& lists)
    : m_output(output), m_lists(lists) {}

void SameNameMerge::Run(int source) {
  m_source = source;
  m_lists.IndexChildSlots();
  PruneTree();
  // Every changed pass leaves fewer named entries, so the passes end; the
  // bound only guards against a mistake turning into a hang.
  size_t passes = m_lists.children.size() + 2;
  while (passes-- > 0 && MergePass()) {
  }
}

void SameNameMerge::Clear() {
  m_childrenOf.Clear();
  m_pending.clear();
}

void SameNameMerge::AddChild(std::unique_ptr<FieldHolder> child) {
  m_childrenOf.Add(child->ParentNumber(), static_cast<uint32_t>(m_lists.children.size()));
  m_lists.AddChild(std::move(child));
}

int SameNameMerge::CompareFields(const FieldHolder* a, const FieldHolder* b) {
  if (!a || !b) return a ? -1 : (b ? 1 : 0);
  // The facts of an entry set aside, else those of its dictionary.
  struct Key {
    bool hasParent;
    int parent;
    bool hasName;
    std::string_view name;
  };
  auto key = [](const FieldHolder& h) {
    // Entries without a parent sort by nothing else: their names, which
    // the pool does not keep, are not read back.
    if (h.setAside())
      return Key{h.facts.hasParent, h.facts.parent, h.facts.hasName,
                 h.facts.hasParent ? h.RawName() : std::string_view()};
    const PdfValue* dict = h.Dict();
    const PdfValue* p = dict ? dict->Get(kParent) : nullptr;
    const PdfValue* t = dict ? dict->Get("/T") : nullptr;
    return Key{p != nullptr, h.ParentNumber(), t != nullptr,
               t ? t->text.view() : std::string_view()};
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

// The index by parent may hold stale slots (entries that moved on); each use
// checks the entry's current /Parent.
void SameNameMerge::Reparent(int from, int to) {
  if (from == to) return;
  std::vector<uint32_t> slots;
  if (!m_childrenOf.Take(from, slots)) return;
  for (uint32_t slot : slots) {
    FieldHolder* entry = m_lists.children[slot].get();
    if (!entry || entry->ParentNumber() != from) continue;
    entry->SetParentEntry(to);
    m_childrenOf.Add(to, slot);
  }
}

void SameNameMerge::SetParent(FieldHolder& entry, int parent) {
  entry.SetParentEntry(parent);
  if (const size_t slot = m_lists.childSlot.Find(entry.objNum); slot != SlotIndex::kNone)
    m_childrenOf.Add(parent, static_cast<uint32_t>(slot));
}

void SameNameMerge::IndexChildren() {
  m_lists.childSlot.Clear();
  for (size_t i = 0; i < m_lists.children.size(); ++i)
    if (m_lists.children[i]) m_lists.childSlot.Set(m_lists.children[i]->objNum, i);
  m_childrenOf.Index(m_lists.children.size(), [&](size_t slot, int& parent) {
    const FieldHolder* entry = m_lists.children[slot].get();
    if (!entry) return false;
    parent = entry->ParentNumber();
    return true;
  });
}

void SameNameMerge::Drop(FieldHolder& entry) {
  const int number = entry.objNum;
  const size_t slot = m_lists.childSlot.Find(number);
  if (slot == SlotIndex::kNone) return;
  m_lists.childSlot.Erase(number);
  m_pending.erase(&entry);
  m_output.ReleaseObjectNumber(number);
  m_lists.children[slot].reset();
}

void SameNameMerge::Flush(FieldHolder& holder) {
  auto it = m_pending.find(&holder);
  if (it == m_pending.end()) return;
  PendingKids pending = std::move(it->second);
  m_pending.erase(it);
  if (PdfValue* kids = holder.KidsArray(); kids && !pending.removed.empty()) {
    std::vector<int>& removed = pending.removed;
    std::sort(removed.begin(), removed.end());
    kids->RemoveElementsIf([&](const PdfValue& element) {
      return element.kind == ValueKind::Reference &&
             std::binary_search(removed.begin(), removed.end(), element.number);
    });
  }
  if (pending.added.empty()) return;
  PdfValue* kids = holder.KidsArray();
  if (!kids) {
    PdfValue* dict = holder.Dict();
    if (!dict) return;
    dict->SetEntry(kKids, PdfValue::MakeArray());
    kids = dict->Get(kKids);
  }
  ElementAppender append(*kids);
  for (int number : pending.added) append.Append(PdfValue::MakeReference(number));
}

void SameNameMerge::FlushAll() {
  while (!m_pending.empty()) Flush(*m_pending.begin()->first);
}

bool SameNameMerge::MergePass() {
  // The indexes of the last pass are made again after the sort: gone
  // first, they do not stand beside the sort's buffer.
  m_lists.childSlot.Clear();
  m_childrenOf.Clear();
  std::stable_sort(
      m_lists.children.begin(), m_lists.children.end(),
      [](const std::unique_ptr<FieldHolder>& a, const std::unique_ptr<FieldHolder>& b) {
        return CompareFields(a.get(), b.get()) < 0;
      });
  IndexChildren();
  size_t filled = 0;
  while (filled < m_lists.children.size() && m_lists.children[filled]) ++filled;

  bool changed = false;
  int previousParent = 0;
  DynString previousName;
  size_t runStart = 0;
  for (size_t b = 0; b <= filled; ++b) {
    m_lists.store.Trim();
    int parent = 0;
    bool named = false;
    DynString name;
    if (b < filled) {
      FieldHolder& entry = *m_lists.children[b];
      parent = entry.ParentNumber();
      named = entry.HasName();
      name = entry.Name();
      // A widget's value belongs to its field.
      if (!named && entry.HasValue()) {
        const size_t field = m_lists.fieldSlot.Find(parent);
        PdfValue* v = field != SlotIndex::kNone ? entry.Dict()->Get("/V") : nullptr;
        if (v) {
          m_lists.fields[field]->Dict()->SetEntry("/V", v->Clone());
          entry.RemoveKey("/V");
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

bool SameNameMerge::MergeRun(size_t start, size_t end, int parent) {
  std::vector<FieldHolder*> run;
  std::unordered_set<int> numbers;
  for (size_t i = start; i < end; ++i) {
    if (!m_lists.children[i]) continue;
    run.push_back(m_lists.children[i].get());
    numbers.insert(m_lists.children[i]->objNum);
  }
  if (run.size() < 2) return false;
  const bool renamed = RenameDiffering(run, parent);
  if (run.size() < 2) return renamed;
  numbers.clear();
  for (FieldHolder* entry : run) numbers.insert(entry->objNum);
  for (FieldHolder* entry : run) Flush(*entry);
  FieldHolder* first = run.front();
  FieldHolder* parentHolder = m_lists.Lookup(parent);
  // A field that names itself as parent is no parent to merge under.
  if (parentHolder && numbers.count(parentHolder->objNum)) parentHolder = nullptr;

  if (first->HasKids()) {
    // The others fold into the first.
    PdfValue* kids = first->KidsArray();
    if (!kids) return false;
    numbers.erase(first->objNum);
    if (parentHolder) {
      std::vector<int>& removed = m_pending[parentHolder].removed;
      removed.insert(removed.end(), numbers.begin(), numbers.end());
    }
    std::unordered_set<int> present;
    for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
      if (kid->kind == ValueKind::Reference) present.insert(kid->number);
    ElementAppender append(*kids);
    for (size_t i = 1; i < run.size(); ++i) {
      FieldHolder& other = *run[i];
      if (other.HasKids()) {
        if (PdfValue* theirs = other.KidsArray()) {
          for (const PdfValue* kid = theirs->FirstElement(); kid; kid = kid->NextSibling())
            if (kid->kind == ValueKind::Reference && present.insert(kid->number).second)
              append.Append(PdfValue::MakeReference(kid->number));
        }
        Reparent(other.objNum, first->objNum);
        Drop(other);
      } else {
        if (present.insert(other.objNum).second)
          append.Append(PdfValue::MakeReference(other.objNum));
        other.RemoveKey("/T");
        SetParent(other, first->objNum);
      }
    }
    return true;
  }

  if (!parentHolder) return false;
  const int field = m_output.NewObjectNumber();
  std::unique_ptr<PdfValue> dict = PdfValue::MakeDictionary();
  first->CopyEntryTo(*dict, "/T");
  first->CopyEntryTo(*dict, "/Parent");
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
  parentKids.removed.insert(parentKids.removed.end(), numbers.begin(), numbers.end());
  std::unique_ptr<PdfValue> kids = PdfValue::MakeArray();
  ElementAppender append(*kids);
  for (FieldHolder* entry : run) {
    entry->RemoveKey("/T");
    if (entry->HasKids()) {
      if (PdfValue* theirs = entry->KidsArray()) {
        for (const PdfValue* kid = theirs->FirstElement(); kid; kid = kid->NextSibling()) {
          if (kid->kind != ValueKind::Reference) continue;
          const size_t slot = m_lists.childSlot.Find(kid->number);
          if (slot == SlotIndex::kNone || !m_lists.children[slot]) continue;
          append.Append(PdfValue::MakeReference(kid->number));
          SetParent(*m_lists.children[slot], field);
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

// Kids of one parent that share a name but not what they hold (their
// digests differ) stay apart: each other content takes a new name, and the
// kids of one content join under it in a later pass.
bool SameNameMerge::RenameDiffering(std::vector<FieldHolder*>& run, int parent) {
  auto digestOf = [&](const FieldHolder* entry) { return m_lists.store.DigestOf(*entry); };
  // The earliest input's field keeps the name.
  const FieldHolder* earliest = run.front();
  for (const FieldHolder* entry : run)
    if (entry->source < earliest->source) earliest = entry;
  const FieldDigest::Value* kept = digestOf(earliest);
  auto same = [](const FieldDigest::Value* a, const FieldDigest::Value* b) {
    return a == b || (a && b && *a == *b);
  };
  std::vector<FieldHolder*> stay;
  std::vector<std::vector<FieldHolder*>> groups;
  std::vector<const FieldDigest::Value*> groupDigests;
  for (FieldHolder* entry : run) {
    const FieldDigest::Value* digest = digestOf(entry);
    if (same(digest, kept)) {
      stay.push_back(entry);
      continue;
    }
    size_t g = 0;
    while (g < groups.size() && !same(groupDigests[g], digest)) ++g;
    if (g == groups.size()) {
      groups.emplace_back();
      groupDigests.push_back(digest);
    }
    groups[g].push_back(entry);
  }
  if (groups.empty()) return false;
  // Numbered in the order of the inputs they first came from.
  auto firstSource = [](const std::vector<FieldHolder*>& group) {
    int source = group.front()->source;
    for (const FieldHolder* entry : group) source = std::min(source, entry->source);
    return source;
  };
  std::stable_sort(groups.begin(), groups.end(),
                   [&](const auto& a, const auto& b) { return firstSource(a) < firstSource(b); });
  run = std::move(stay);
  // The names the parent's kids have, to find free ones.
  std::unordered_set<std::string> taken;
  m_childrenOf.ForEach(parent, [&](size_t slot) {
    const FieldHolder* sibling =
        slot < m_lists.children.size() ? m_lists.children[slot].get() : nullptr;
    if (sibling && sibling->ParentNumber() == parent && sibling->HasName())
      taken.insert(std::string(sibling->Name().view()));
  });
  const std::string name(run.front()->Name().view());
  int suffix = 1;
  for (const std::vector<FieldHolder*>& group : groups) {
    std::string renamed;
    do renamed = SuffixedName(name, ++suffix);
    while (taken.count(renamed));
    taken.insert(renamed);
    for (FieldHolder* entry : group) {
      Flush(*entry);
      if (PdfValue* dict = entry->Dict()) dict->SetEntry("/T", TitleValue(renamed));
    }
  }
  return true;
}

void SameNameMerge::PruneTree() {
  auto prune = [&](FieldHolder& entry) {
    PdfValue* kids = entry.KidsArray();
    if (!kids) return;
    std::unordered_set<int> seen;
    std::unordered_set<int> gone;
    bool duplicate = false;
    bool direct = false;
    for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling()) {
      if (kid->kind != ValueKind::Reference) {
        direct = true;
        continue;
      }
      // A kid whose back-link names another field (or none) is that
      // field's: listed here too it would be a field twice, or a loop.
      const FieldHolder* listed = m_lists.Lookup(kid->number);
      if (!listed || listed->ParentNumber() != entry.objNum)
        gone.insert(kid->number);
      else if (!seen.insert(kid->number).second)
        duplicate = true;
    }
    RemoveRefs(*kids, gone);
    // A kid given in place (a dictionary, a number, null) cannot name its
    // parent: readers walk /Kids through references only.
    if (direct)
      kids->RemoveElementsIf(
          [](const PdfValue& element) { return element.kind != ValueKind::Reference; });
    if (!duplicate) return;
    seen.clear();
    kids->RemoveElementsIf([&](const PdfValue& element) {
      return element.kind == ValueKind::Reference && !seen.insert(element.number).second;
    });
  };
  for (const auto& field : m_lists.fields) {
    m_lists.store.Trim();
    prune(*field);
  }
  std::vector<size_t> orphans;
  for (size_t i = 0; i < m_lists.children.size(); ++i) {
    if (!m_lists.children[i]) continue;
    prune(*m_lists.children[i]);
    if (!m_lists.Holds(m_lists.children[i]->ParentNumber())) orphans.push_back(i);
  }
  // A field whose parent could not be copied: without its back-link it is
  // a field of its own when it has a name, else a widget outside the form.
  for (size_t i : orphans) {
    FieldHolder& child = *m_lists.children[i];
    child.RemoveKey("/Parent");
    DynString name = child.Name();
    if (!child.HasName()) continue;
    // An empty name is the name of no other field.
    const bool emptyName = child.HasEmptyName();
    if (!emptyName && m_lists.takenNames.Contains(name.view())) continue;
    m_lists.childSlot.Erase(child.objNum);
    // A top-level field stays in memory: its /Kids are appended to.
    m_lists.store.Forget(child);
    m_lists.fieldSlot.Set(child.objNum, m_lists.fields.size());
    if (!emptyName) m_lists.takenNames.Intern(name.view());
    m_lists.fields.push_back(std::move(m_lists.children[i]));
  }
}
