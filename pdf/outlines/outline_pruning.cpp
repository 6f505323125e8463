/*
 * Decides which items of an input's outline stay when only some of its pages are copied, and
 * relinks the kept ones around the dropped ones. Plan reads the tree without changing it, settles
 * each item from its children up, and leaves in m_fixes, keyed by object number, just the items
 * that must change. ApplyToRoot and Apply then carry that plan out on the dictionaries handed to
 * them, so Plan has to run first. When nothing was dropped, both leave their argument alone.
 */
#include "pdf/outlines/outline_pruning.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace {

// Where an item leads, as far as the range is concerned.
enum class Target : uint8_t { Copied, NotCopied, Unknown };

// Outlines deeper or larger than any real one are left as they are.
constexpr size_t kMaxItems = 1000000;

// The page index a destination names: an explicit destination (directly,
// by reference, or as the /D of a dictionary), or a name looked up the way
// the copy of the item looks it up. -1 when it names none.
int DestinationPage(PDFInput& input, const PdfValue* given) {
  ValueHandle held = input.Get(given, Hold::Transient);
  const PdfValue* dest = held.get();
  std::unique_ptr<PdfValue> found;
  if (dest && (dest->kind == ValueKind::String || dest->kind == ValueKind::Atom)) {
    DynString name;
    if (dest->kind == ValueKind::Atom)
      name = dest->text;
    else if (!DecodeString(dest->text.data(), dest->text.length(), name))
      return -1;
    found = input.LookupNamedDest(name.data());
    dest = found.get();
  }
  // Declared out here because `dest` may point into it until the page is read below; `held` and
  // `found` outlive their use for the same reason.
  ValueHandle inner;
  if (dest && dest->IsDictionary()) {
    inner = input.Get(dest->Get("/D"), Hold::Transient);
    dest = inner.get();
  }
  const PdfValue* page = dest && dest->IsArray() ? dest->FirstElement() : nullptr;
  if (!page) return -1;
  // An index is returned as it stands; TargetOf takes a negative one as no page.
  if (page->kind == ValueKind::Integer) return page->number;
  if (page->kind == ValueKind::Reference) return input.Tree().IndexOf(page->number);
  return -1;
}

// /A counts only when there is no /Dest. Whatever yields no page index is Unknown, and Plan keeps
// such items: one is dropped only when its page is known to stay out. Indices start at 0, so a
// range of pages 3 to 5 makes `copied` true for 2, 3 and 4.
Target TargetOf(PDFInput& input, const PdfValue& item, const OutlinePruning::PageCopied& copied) {
  const PdfValue* dest = item.Get(kDest);
  if (!dest) {
    ValueHandle action = input.Get(item.Get("/A"), Hold::Transient);
    if (!action.IsDictionary()) return Target::Unknown;
    const PdfValue* type = action->Get("/S");
    // Other actions lead elsewhere than to a page of this input.
    if (!type || !type->IsName("/GoTo")) return Target::Unknown;
    const int page = DestinationPage(input, action->Get("/D"));
    if (page < 0) return Target::Unknown;
    return copied(page) ? Target::Copied : Target::NotCopied;
  }
  const int page = DestinationPage(input, dest);
  if (page < 0) return Target::Unknown;
  return copied(page) ? Target::Copied : Target::NotCopied;
}

// Nodes name each other by index, not by pointer, since the vector holding them moves its elements
// as it grows.
struct Node {
  int number = 0;
  int parent = -1;  // node index; -1: the root's level
  int firstChild = -1;
  int nextSibling = -1;
  bool open = false;
  Target target = Target::Unknown;
  // Filled from the children up.
  bool kept = false;
  // An item somewhere below, at whatever depth, was dropped.
  bool lostBelow = false;
  // Kept items that show below this one once it is open.
  int32_t visible = 0;
  // Object number of the item whose target replaces this one's; 0 leaves the target alone.
  int targetFrom = 0;
};

}  // namespace

void OutlinePruning::Plan(PDFInput& input, const PdfValue& root, const PageCopied& copied) {
  // Each early return below leaves m_changed false, and the tree is then copied unpruned.
  m_changed = false;
  m_fixes.clear();
  m_rootFix = Fix{};
  const PdfValue* rootFirst = root.Get(kFirst);
  if (!rootFirst || rootFirst->kind != ValueKind::Reference) return;
  // Reading ahead must not count as a failure of the input.
  const ErrorState savedError = input.lastError;

  std::vector<Node> nodes;
  std::unordered_set<int> seen;
  // Levels still to read: the first item's number and the parent's node.
  std::vector<std::pair<int, int>> levels{{rootFirst->number, -1}};
  int rootFirstChild = -1;
  bool usable = true;
  while (usable && !levels.empty()) {
    auto [number, parent] = levels.back();
    levels.pop_back();
    int previous = -1;
    // The set spans all levels, so a link back to an item already read ends the level instead of
    // looping forever.
    while (number > 0 && seen.insert(number).second) {
      if (nodes.size() >= kMaxItems) {
        usable = false;
        break;
      }
      ValueHandle item = input.Get(number, Hold::Transient);
      // An unreadable item ends its own level only; what was read before it is still planned.
      if (!item.IsDictionary()) break;
      const int index = static_cast<int>(nodes.size());
      Node node;
      node.number = number;
      node.parent = parent;
      const PdfValue* count = item->Get(kCount);
      node.open = count && count->kind == ValueKind::Integer && count->number > 0;
      node.target = TargetOf(input, *item, copied);
      nodes.push_back(node);
      if (previous >= 0)
        nodes[static_cast<size_t>(previous)].nextSibling = index;
      else if (parent >= 0)
        nodes[static_cast<size_t>(parent)].firstChild = index;
      else
        rootFirstChild = index;
      previous = index;
      const PdfValue* first = item->Get(kFirst);
      const PdfValue* next = item->Get(kNext);
      // Items given directly have no number to plan by.
      if ((first && first->kind != ValueKind::Reference) ||
          (next && next->kind != ValueKind::Reference)) {
        usable = false;
        break;
      }
      // Children wait until the current level has been read, so their indices are higher than
      // their parent's. The backward pass below depends on that.
      if (first) levels.emplace_back(first->number, index);
      number = next ? next->number : 0;
    }
  }
  input.lastError = savedError;
  if (!usable || nodes.empty()) return;

  // Children always come after their parent: from the last node back, every
  // node is settled before its parent.
  bool anyDropped = false;
  for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
    Node& node = nodes[static_cast<size_t>(i)];
    int firstKept = -1;
    for (int c = node.firstChild; c >= 0; c = nodes[static_cast<size_t>(c)].nextSibling) {
      const Node& child = nodes[static_cast<size_t>(c)];
      if (child.kept) {
        firstKept = c;
        break;
      }
    }
    node.kept = node.target != Target::NotCopied || firstKept >= 0;
    if (!node.kept) anyDropped = true;
    // An item that stays only for its children borrows the target of the first kept one. If that
    // child borrows too, its source is passed on: with 10 above 11 above 12, and only 12 on a
    // copied page, both 10 and 11 take the target of 12.
    if (node.target == Target::NotCopied && firstKept >= 0) {
      const Node& child = nodes[static_cast<size_t>(firstKept)];
      node.targetFrom = child.targetFrom ? child.targetFrom : child.number;
    }
    if (node.parent >= 0 && node.kept) {
      Node& parent = nodes[static_cast<size_t>(node.parent)];
      // A closed child adds one, an open child also adds what shows below it: a closed child and
      // an open one with 2 visible items give 1 + 3 = 4. The sum is made in 64 bits so that it can
      // be clamped.
      const int64_t shown = int64_t{parent.visible} + 1 + (node.open ? node.visible : 0);
      parent.visible = static_cast<int32_t>(shown > INT32_MAX ? INT32_MAX : shown);
    }
    // Passed up through kept items too, so that the counts of all ancestors are worked out again.
    if (node.parent >= 0 && (!node.kept || node.lostBelow))
      nodes[static_cast<size_t>(node.parent)].lostBelow = true;
  }
  if (!anyDropped) return;
  m_changed = true;

  // The links of one level: each kept item to its kept neighbours.
  auto link = [&](int firstChild, Fix& parentFix) {
    int previous = -1;
    bool previousDropped = false;
    int64_t visible = 0;
    for (int c = firstChild; c >= 0; c = nodes[static_cast<size_t>(c)].nextSibling) {
      Node& child = nodes[static_cast<size_t>(c)];
      if (!child.kept) {
        previousDropped = true;
        continue;
      }
      visible += 1 + (child.open ? child.visible : 0);
      // Neighbours are noted even where nothing has changed yet, because `links` may be set later
      // and Apply then rewrites both sides. With A, B, C and C dropped, B still needs A as its
      // prev.
      Fix& fix = m_fixes[child.number];
      if (previous < 0) {
        parentFix.first = child.number;
      } else {
        fix.prev = nodes[static_cast<size_t>(previous)].number;
        if (previousDropped) {
          m_fixes[fix.prev].links = true;
          fix.links = true;
        }
      }
      // The first kept item lost what stood before it: its prev stays 0, which makes SetLink
      // remove the entry.
      if (previous < 0 && previousDropped) fix.links = true;
      if (previous >= 0) m_fixes[nodes[static_cast<size_t>(previous)].number].next = child.number;
      previousDropped = false;
      previous = c;
      parentFix.last = child.number;
    }
    if (previousDropped && previous >= 0)
      m_fixes[nodes[static_cast<size_t>(previous)].number].links = true;
    parentFix.countValue = static_cast<int32_t>(visible > INT32_MAX ? INT32_MAX : visible);
  };

  link(rootFirstChild, m_rootFix);
  for (const Node& node : nodes) {
    if (!node.kept) continue;
    if (node.targetFrom) m_fixes[node.number].targetFrom = node.targetFrom;
    if (!node.lostBelow) continue;
    Fix children;
    link(node.firstChild, children);
    Fix& own = m_fixes[node.number];
    own.first = children.first;
    own.last = children.last;
    // The sign tells open from closed: 4 visible items give 4 on an open item and -4 on a closed
    // one.
    own.count = true;
    own.countValue = node.open ? node.visible : -node.visible;
  }
  // Only what changes is rewritten: an item whose neighbours, children and
  // target all stay is copied as it is.
  for (auto it = m_fixes.begin(); it != m_fixes.end();)
    it = !it->second.links && !it->second.count && !it->second.targetFrom ? m_fixes.erase(it)
                                                                          : std::next(it);
}

namespace {

// Number 0 means no neighbour; the old entry must go, or it would still lead to a dropped item.
void SetLink(PdfValue& item, int slot, int number) {
  if (number > 0)
    item.SetEntry(slot, PdfValue::MakeReference(number));
  else if (item.Get(slot))
    item.dict->RemoveEntry(slot);
}

}  // namespace

void OutlinePruning::ApplyChildren(PdfValue& item, const Fix& fix) {
  SetLink(item, kFirst, fix.first);
  if (fix.last > 0)
    item.SetEntry("/Last", PdfValue::MakeReference(fix.last));
  else if (item.Get("/Last"))
    item.dict->RemoveByName("/Last");
}

void OutlinePruning::ApplyToRoot(PdfValue& root) const {
  if (!m_changed || !root.IsDictionary()) return;
  ApplyChildren(root, m_rootFix);
  // AddInputOutlines reads this count after pruning and stores it negated on the closed container.
  root.SetEntry(kCount, PdfValue::MakeInteger(m_rootFix.countValue));
}

// OutlineCopier calls this before its own destination fix-ups, so a borrowed target gets them as
// well. Objects without an entry in m_fixes pass unchanged.
void OutlinePruning::Apply(PDFInput& input, PdfObject& holder) const {
  if (!m_changed || !holder.value || !holder.value->IsDictionary()) return;
  const auto it = m_fixes.find(holder.objNum);
  if (it == m_fixes.end()) return;
  const Fix& fix = it->second;
  PdfValue& item = *holder.value;
  if (fix.links) {
    SetLink(item, kPrev, fix.prev);
    SetLink(item, kNext, fix.next);
  }
  if (fix.count) {
    ApplyChildren(item, fix);
    // Once all children are dropped, /Count goes along with /First and /Last instead of being
    // written as 0.
    if (fix.first > 0)
      item.SetEntry(kCount, PdfValue::MakeInteger(fix.countValue));
    else if (item.Get(kCount))
      item.dict->RemoveEntry(kCount);
  }
  if (fix.targetFrom > 0) {
    ValueHandle source = input.Get(fix.targetFrom, Hold::Transient);
    if (!source.IsDictionary()) return;
    // Cloned, because the source item still needs its own target.
    std::unique_ptr<PdfValue> dest =
        source->Get(kDest) ? source->Get(kDest)->Clone() : std::unique_ptr<PdfValue>();
    std::unique_ptr<PdfValue> action =
        source->Get("/A") ? source->Get("/A")->Clone() : std::unique_ptr<PdfValue>();
    // Both old entries go first: a /Dest left beside a borrowed /A would still win and lead to the
    // page left out.
    if (item.Get(kDest)) item.dict->RemoveEntry(kDest);
    if (item.Get("/A")) item.dict->RemoveByName("/A");
    if (dest) item.SetEntry(kDest, std::move(dest));
    if (action) item.SetEntry("/A", std::move(action));
  }
}
