#include "pdf/forms/field_lists.h"

#include "pdf/write/pdf_output.h"

FieldHolder* FieldLists::Lookup(int number) const {
  if (const size_t slot = fieldSlot.Find(number); slot != SlotIndex::kNone)
    return fields[slot].get();
  if (const size_t slot = childSlot.Find(number); slot != SlotIndex::kNone)
    return children[slot].get();
  return nullptr;
}

size_t FieldLists::AddChild(std::unique_ptr<FieldHolder> child) {
  const size_t slot = children.size();
  childSlot.Set(child->objNum, slot);
  store.SetAside(*child);
  children.push_back(std::move(child));
  return slot;
}

void FieldLists::WriteAll(PdfOutput& output) {
  for (const auto& field : fields) field->Write(&output, 0);
  for (auto& child : children) {
    if (child) child->Write(&output, 0);
    child.reset();
  }
}

void FieldLists::Clear() {
  std::vector<std::unique_ptr<FieldHolder>>().swap(fields);
  std::vector<std::unique_ptr<FieldHolder>>().swap(children);
  store.Clear();
  fieldSlot.Clear();
  childSlot.Clear();
  takenNames.Clear();
  byContent.clear();
  lastSuffix.clear();
  renamedSlots.clear();
}
