#include "app/two_up.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

PdfValue* Fetched(PDFInput& source, PdfValue* value) {
  if (value && value->kind == ValueKind::Reference) {
    PdfObject* held = source.Fetch(value->number);
    return held ? held->value.get() : nullptr;
  }
  return value;
}

// The page's resources as a dictionary of its own, copied from its own or
// the nearest inherited /Resources, with each kind's dictionary made direct,
// so that renaming touches no object another page shares.
PdfValue* PrivateResources(PDFInput& source, PdfObject& page) {
  PdfValue* found = nullptr;
  PdfObject* level = &page;
  for (int depth = 0; level && depth < kMaxAncestors; ++depth) {
    if (level->value && level->value->IsDictionary()) {
      if (PdfValue* r = level->value->Get(kResources)) {
        found = Fetched(source, r);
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
      PdfValue* resolved = Fetched(source, entry);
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

void EffectiveMediaBox(PDFInput& source, PdfObject& page, float box[4]) {
  for (int i = 0; i < 4; ++i) box[i] = 0.0f;
  if (PdfObject* owner = FindMediaBoxOwner(source, page)) MediaBox(source, *owner, box);
}

}  // namespace

void CombineTwoUp(PDFInput& source, PdfOutput& output, PdfObject& left, PdfObject& right,
                  float box[4], std::FILE* err) {
  if (!left.value || !left.value->IsDictionary() || !right.value || !right.value->IsDictionary())
    return;
  PdfValue* leftResources = PrivateResources(source, left);
  PdfValue* rightResources = PrivateResources(source, right);
  RenameResources(source, left, *leftResources, nullptr, err);
  RenameResources(source, right, *rightResources, leftResources, err);

  StreamBuffer shift;
  char text[48];
  std::snprintf(text, sizeof text, "1 0 0 1 %d 0 cm\n", static_cast<int>(box[2]));
  shift.bytes.Append(text);
  if (int number = shift.WriteStreamObject(output, 0)) source.AddContentRef(left, 1, number);

  float rightBox[4];
  EffectiveMediaBox(source, right, rightBox);
  box[2] += static_cast<float>(static_cast<int>(rightBox[2]));
  SetMediaBox(left, box);

  for (int number : ContentNumbers(source, right)) source.AddRef(left, kContents, number, 1);
}
