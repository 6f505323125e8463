/*
 * Files new children, finds entries by number, and writes and drops them all. Lookup tries the
 * field index first, so only a miss there builds the child table. From then on AddChild feeds that
 * table instead of the number set.
 */
#include "pdf/forms/field_lists.h"

#include "pdf/write/pdf_output.h"

FieldHolder* FieldLists::Lookup(int number) {
  if (const size_t slot = fieldSlot.Find(number); slot != SlotIndex::kNone)
    return fields[slot].get();
  if (const size_t slot = ChildSlot(number); slot != SlotIndex::kNone) return children[slot].get();
  return nullptr;
}

void FieldLists::IndexChildSlots() {
  if (childSlotsIndexed) return;
  childSlotsIndexed = true;
  for (size_t slot = 0; slot < children.size(); ++slot)
    if (children[slot]) childSlot.Set(children[slot]->objNum, slot);
  childNumbers.Clear();
}

size_t FieldLists::AddChild(std::unique_ptr<FieldHolder> child) {
  const size_t slot = children.size();
  if (childSlotsIndexed)
    childSlot.Set(child->objNum, slot);
  else
    childNumbers.Insert(child->objNum);
  // A child the store refuses is filed all the same, so the result does not matter.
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
  // Holders leave the store as they are freed, so they go before it is emptied.
  std::vector<std::unique_ptr<FieldHolder>>().swap(fields);
  std::vector<std::unique_ptr<FieldHolder>>().swap(children);
  store.Clear();
  fieldSlot.Clear();
  childSlot.Clear();
  childNumbers.Clear();
  childSlotsIndexed = false;
  takenNames.Clear();
  byContent.clear();
  lastSuffix.clear();
  renamedSlots.clear();
}
