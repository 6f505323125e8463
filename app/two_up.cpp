#include "app/two_up.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/placement_moves.h"
#include "base/number_format.h"
#include "pdf/content/rename_in_content.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/page_boxes.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "pdf/write/stream_buffer.h"

namespace {

// Resource kinds whose entries a content stream names. Fonts come first;
// the others are carried the same way, since the right page's content
// names them as well.
constexpr const char* kCategories[] = {"/Font",    "/XObject", "/ExtGState", "/ColorSpace",
                                       "/Pattern", "/Shading", "/Properties"};
// A page tree deeper than this is not searched for inherited resources.
constexpr int kMaxAncestors = 256;

// The page's resources as a dictionary of its own, copied from its own or
// the nearest inherited /Resources, with each kind's dictionary made direct,
// so that renaming touches no object another page shares.
PdfValue* PrivateResources(PDFInput& source, PdfObject& page) {
  PdfValue* found = nullptr;
  PdfObject* level = &page;
  for (int depth = 0; level && depth < kMaxAncestors; ++depth) {
    if (level->value && level->value->IsDictionary()) {
      if (PdfValue* r = level->value->Get(kResources)) {
        found = source.Resolve(r);
        break;
      }
    }
    level = ParentOf(source, *level);
  }
  std::unique_ptr<PdfValue> copy =
      found && found->IsDictionary() ? found->Clone() : PdfValue::MakeDictionary();
  for (const char* category : kCategories) {
    PdfValue* entry = copy->Get(category);
    if (entry && entry->kind == ValueKind::Reference) {
      PdfValue* resolved = source.Resolve(entry);
      if (resolved && resolved->IsDictionary()) copy->SetEntry(category, resolved->Clone());
    }
  }
  page.value->SetEntry(kResources, std::move(copy));
  return page.value->Get(kResources);
}

std::string Key(const char* name) {
  return name ? std::string(name) : std::string();
}

// A name for `wanted` that `dict` does not use yet.
std::string FreeName(const PdfValue& dict, const std::string& wanted) {
  if (!dict.Get(wanted.c_str())) return wanted;
  for (int i = 1;; ++i) {
    std::string name = wanted + "_" + std::to_string(i);
    if (!dict.Get(name.c_str())) return name;
  }
}

// Rebuilds the page's dictionary of one resource kind with each entry that
// refers to an object renamed "/f" and the object number; with a target,
// the entries are also added to the target's dictionary of that kind (a
// direct entry under a free name). The renames for the content go to
// `changes`. False when the kind's entry is not a dictionary.
bool RenameCategory(PDFInput& source, PdfValue& resources, const char* category, PdfValue* target,
                    std::vector<NameChange>& changes) {
  PdfValue* dict = resources.Get(category);
  if (!dict) return true;
  if (!dict->IsDictionary()) return false;
  const bool font = std::string_view(category) == "/Font";
  PdfValue* targetDict = nullptr;
  if (target) {
    targetDict = target->Get(category);
    if (!targetDict) {
      target->SetEntry(category, PdfValue::MakeDictionary());
      targetDict = target->Get(category);
    }
    if (!targetDict->IsDictionary()) targetDict = nullptr;
  }
  std::unique_ptr<PdfValue> renamed = PdfValue::MakeDictionary();
  for (int i = 0; i < dict->dict->entryCount(); ++i) {
    const char* key = nullptr;
    PdfValue* value = dict->dict->EntryAt(i, &key);
    if (!value || !key) continue;
    std::string name;
    if (value->kind == ValueKind::Reference) {
      char text[24];
      std::snprintf(text, sizeof text, "/f%ld", static_cast<long>(value->number));
      name = text;
      if (font) {
        PdfObject* object = source.Fetch(value->number);
        if (object && object->value && object->value->Get(kName))
          object->value->SetEntry(kName, PdfValue::MakeName(text));
      }
      if (targetDict) {
        const PdfValue* there = targetDict->Get(name.c_str());
        if (there && !(there->kind == ValueKind::Reference && there->number == value->number))
          name = FreeName(*targetDict, name);
      }
    } else {
      name = targetDict ? FreeName(*targetDict, Key(key)) : Key(key);
    }
    if (renamed->Get(name.c_str())) continue;
    renamed->SetEntry(name.c_str(), value->Clone());
    if (targetDict) targetDict->SetEntry(name.c_str(), value->Clone());
    if (name != key) {
      NameChange change;
      change.from = DynString(key);
      change.to = DynString(std::string_view(name));
      change.font = font;
      changes.push_back(std::move(change));
    }
  }
  resources.SetEntry(category, std::move(renamed));
  return true;
}

// Object numbers of the page's content streams, in order.
std::vector<int> ContentNumbers(PDFInput& source, PdfObject& page) {
  std::vector<int> numbers;
  PdfValue* contents = page.value ? page.value->Get(kContents) : nullptr;
  if (!contents) return numbers;
  if (contents->kind == ValueKind::Reference) {
    PdfObject* held = source.Fetch(contents->number);
    if (!held || !held->value || !held->value->IsArray()) {
      numbers.push_back(contents->number);
      return numbers;
    }
    contents = held->value.get();
  }
  for (PdfValue* e = contents->FirstElement(); e; e = e->NextSibling())
    if (e->kind == ValueKind::Reference) numbers.push_back(e->number);
  return numbers;
}

void RenameInStreams(PDFInput& source, const std::vector<int>& streams,
                     const std::vector<NameChange>& changes) {
  if (changes.empty()) return;
  for (int number : streams) {
    // A stream already written cannot change any more.
    if (!source.CanCopy(number)) continue;
    PdfObject* held = source.Fetch(number);
    if (!held || !held->value || !held->value->HasStream()) continue;
    StreamBuffer buffer;
    if (!buffer.DecodeObject(*held)) continue;
    int before = buffer.bytes.length();
    DynString original = buffer.bytes;
    RenameInContent(buffer, changes.data(), static_cast<int>(changes.size()));
    if (buffer.bytes.length() == before && buffer.bytes.view() == original.view()) continue;
    // Written compressed, as the input most likely had it; at zlib's
    // fastest level, which costs a sixth of the default's time on page
    // content for a fifth more bytes.
    DynString packed;
    buffer.Deflate(packed, 1);
    if (packed.length() > 0)
      held->value->ZRStreamValueAllocate(packed.data(), packed.length(), "/FlateDecode");
    else
      held->value->ZRStreamValueAllocate(buffer.bytes.data(), buffer.bytes.length(), nullptr);
    held->value->dict->RemoveByName("/DecodeParms");
  }
}

void RenameResources(PDFInput& source, PdfObject& page, PdfValue& resources, PdfValue* target,
                     std::FILE* err) {
  std::vector<NameChange> changes;
  for (const char* category : kCategories) {
    if (!RenameCategory(source, resources, category, target, changes) &&
        std::string_view(category) == "/Font")
      std::fputs("ConvertNames - error 1\n", err);
  }
  RenameInStreams(source, ContentNumbers(source, page), changes);
}

// The page's annotations, or null.
PdfValue* AnnotsOf(PDFInput& source, PdfObject& page) {
  PdfValue* annots = page.value ? page.value->Get(kAnnots) : nullptr;
  return source.Resolve(annots);
}

// Moves the annotations of a page (and the pop-ups they own) to where the
// page now lies. Those written already cannot change any more.
void MoveAnnotations(PDFInput& source, PdfObject& page, const Placement& placement) {
  PdfValue* annots = AnnotsOf(source, page);
  if (!annots || !annots->IsArray()) return;
  std::unordered_set<int> moved;
  auto move = [&](PdfValue* element) {
    if (element->kind != ValueKind::Reference) {
      if (element->IsDictionary()) MoveAnnotation(source, *element, placement);
      return;
    }
    if (!source.CanCopy(element->number) || !moved.insert(element->number).second) return;
    PdfObject* held = source.Fetch(element->number);
    if (held && held->value) MoveAnnotation(source, *held->value, placement);
  };
  for (PdfValue* e = annots->FirstElement(); e; e = e->NextSibling()) {
    move(e);
    PdfValue* target = source.Resolve(e);
    PdfValue* popup = target && target->IsDictionary() ? target->Get("/Popup") : nullptr;
    if (popup && popup->kind == ValueKind::Reference) move(popup);
  }
}

// Carries right's annotations into left's /Annots, which becomes an array
// of left's own unless it is an object not written yet.
void CarryAnnotations(PDFInput& source, PdfObject& left, PdfObject& right) {
  PdfValue* from = AnnotsOf(source, right);
  if (!from || !from->IsArray() || !from->FirstElement() || !left.value) return;
  PdfValue* entry = left.value->Get(kAnnots);
  PdfValue* to = source.Resolve(entry);
  if (!to || !to->IsArray() ||
      (entry->kind == ValueKind::Reference && !source.CanCopy(entry->number))) {
    std::unique_ptr<PdfValue> own = to && to->IsArray() ? to->Clone() : PdfValue::MakeArray();
    left.value->SetEntry(kAnnots, std::move(own));
    to = left.value->Get(kAnnots);
  }
  for (PdfValue* e = from->FirstElement(); e; e = e->NextSibling()) to->AppendElement(e->Clone());
}

bool HasAncestorEntry(PDFInput& source, PdfObject& page, const char* key) {
  PdfObject* level = ParentOf(source, page);
  for (int depth = 0; level && depth < kMaxAncestors; ++depth) {
    if (level->value && level->value->Get(key)) return true;
    level = ParentOf(source, *level);
  }
  return false;
}

// Left's boxes and rotation become those of the combined page: a media
// box at the origin, nothing cropped, unrotated, also against what its
// ancestors would hand down.
void SetCombinedBoxes(PDFInput& source, PdfObject& left, const TwoUpLayout& layout) {
  const float box[4] = {0, 0, layout.width, layout.height};
  SetMediaBox(left, box);
  PdfValue* page = left.value.get();
  for (const char* key : {"/CropBox", "/TrimBox", "/BleedBox", "/ArtBox"})
    page->dict->RemoveByName(key);
  if (HasAncestorEntry(source, left, "/CropBox")) {
    page->SetEntry("/CropBox", page->Get(kMediaBox)->Clone());
  }
  PdfValue* rotate = page->Get("/Rotate");
  bool turned = rotate ? !(rotate->kind == ValueKind::Integer && rotate->number == 0)
                       : HasAncestorEntry(source, left, "/Rotate");
  if (turned) page->SetEntry("/Rotate", PdfValue::MakeInteger(0));
}

int WriteContent(PdfOutput& output, const std::string& text) {
  StreamBuffer content(true);
  content.bytes.Append(text.c_str());
  return content.WriteStreamObject(output, 0);
}

std::string Shift(float x) {
  char number[32];
  return std::string("1 0 0 1 ") + FormatReal(x, number, sizeof number) + " 0 cm\n";
}

bool Identity(const Placement& p) {
  return p.m[0] == 1 && p.m[1] == 0 && p.m[2] == 0 && p.m[3] == 1 && p.m[4] == 0 && p.m[5] == 0;
}

}  // namespace

void CombineTwoUp(PDFInput& source, PdfOutput& output, PdfObject& left, PdfObject& right,
                  const TwoUpLayout& layout, std::FILE* err) {
  if (!left.value || !left.value->IsDictionary() || !right.value || !right.value->IsDictionary())
    return;
  PdfValue* leftResources = PrivateResources(source, left);
  PdfValue* rightResources = PrivateResources(source, right);
  RenameResources(source, left, *leftResources, nullptr, err);
  RenameResources(source, right, *rightResources, leftResources, err);

  if (!Identity(layout.left)) MoveAnnotations(source, left, layout.left);
  MoveAnnotations(source, right, layout.right);
  CarryAnnotations(source, left, right);

  // A page shown whole at its place needs only its shift; any other is set
  // up and clipped inside a saved state of its own.
  if (!layout.left.plain) {
    if (int number = WriteContent(output, "q " + layout.left.Setup() + "\n"))
      source.AddContentRef(left, RefPlacement::Prepend, number);
  }
  std::string between = layout.left.plain ? std::string() : std::string("Q\n");
  between += layout.right.plain ? Shift(layout.right.half[0]) : "q " + layout.right.Setup() + "\n";
  if (int number = WriteContent(output, between))
    source.AddContentRef(left, RefPlacement::Append, number);
  for (int number : ContentNumbers(source, right))
    source.AddRef(left, kContents, number, RefPlacement::Append);
  if (!layout.right.plain) {
    if (int number = WriteContent(output, "Q\n"))
      source.AddContentRef(left, RefPlacement::Append, number);
  }
  SetCombinedBoxes(source, left, layout);
}

void TwoUpPlan::Make(PDFInput& source, int first, int count, int turn) {
  m_pages.clear();
  if (count < 2) return;
  // The pages as the copy meets them, from the first of the range on.
  const PageTree& tree = source.Tree();
  const int start = tree.IndexOf(first);
  if (start < 0) return;
  // What each node passes down to its kids, read once per node.
  std::unordered_map<int, PageAttributes> passedDown;
  auto inherited = [&](auto& self, int number, int depth) -> PageAttributes {
    if (number <= 0 || depth > kMaxAncestors) return PageAttributes();
    if (auto it = passedDown.find(number); it != passedDown.end()) return it->second;
    PageAttributes attributes = self(self, tree.ParentOf(number), depth + 1);
    std::unique_ptr<PdfObject> temporary;
    if (const PdfObject* node = source.TreeNode(number, temporary);
        node && node->value && node->value->IsDictionary())
      attributes.Take(source, *node->value, true);
    passedDown.emplace(number, attributes);
    return attributes;
  };
  std::vector<std::pair<int, PageView>> pages;
  for (int i = start; i < tree.count() && static_cast<int>(pages.size()) < count; ++i) {
    const int number = tree.pages()[static_cast<size_t>(i)];
    PageAttributes attributes = inherited(inherited, tree.ParentOf(number), 0);
    std::unique_ptr<PdfObject> temporary;
    const PdfObject* page = source.TreeNode(number, temporary);
    if (!page || !page->value || !page->value->IsDictionary()) continue;
    attributes.Take(source, *page->value, true);
    pages.emplace_back(number, attributes.View().Turned(turn));
  }
  for (size_t i = 0; i + 1 < pages.size(); i += 2) {
    m_pages[pages[i].first] = Page{pages[i + 1].first, false, pages[i].second};
    m_pages[pages[i + 1].first] = Page{pages[i].first, true, pages[i + 1].second};
  }
}

const TwoUpPlan::Page* TwoUpPlan::Find(int number) const {
  auto it = m_pages.find(number);
  return it == m_pages.end() ? nullptr : &it->second;
}

TwoUpLayout TwoUpPlan::LayoutOf(const Page& page) const {
  const Page* partner = Find(page.partner);
  PageView other = partner ? partner->view : page.view;
  return page.right ? LayOut(other, page.view) : LayOut(page.view, other);
}

bool TwoUpPlan::Pairs(int left, int right) const {
  const Page* page = Find(right);
  return page && page->right && page->partner == left;
}
