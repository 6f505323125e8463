// The fields and widgets of the output's form, in two lists. The field list
// has the top-level fields (no /Parent) in order of arrival, they make up
// /Fields; the child list has every other field or widget and the fields
// that merges make. Whoever changes a list keeps the indexes over it in
// step.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/forms/field_holder.h"
#include "pdf/forms/field_name_pool.h"
#include "pdf/forms/field_store.h"
#include "pdf/forms/number_set.h"
#include "pdf/forms/number_table.h"
#include "pdf/forms/slot_index.h"

class PdfOutput;

struct FieldLists {
  // The entry filed under number, in either list; null when there is none.
  FieldHolder* Lookup(int number);
  bool Holds(int number) const {
    return (childSlotsIndexed ? childSlot.Contains(number) : childNumbers.Contains(number)) ||
           fieldSlot.Contains(number);
  }
  // The slot of the child filed under number, kNone when there is none.
  size_t ChildSlot(int number) {
    IndexChildSlots();
    return childSlot.Find(number);
  }
  // Makes the table of child slots, once: from then on it is kept.
  void IndexChildSlots();
  // Puts the child at the end of the child list, its dictionary set aside:
  // almost every entry below the top level waits for close untouched.
  // Returns its slot.
  size_t AddChild(std::unique_ptr<FieldHolder> child);
  // Writes every field, then every child; each child read back for its
  // write is let go at once.
  void WriteAll(PdfOutput& output);
  void Clear();

  // Declared first: the holders leave the store when they are freed.
  FieldStore store;
  std::vector<std::unique_ptr<FieldHolder>> fields;
  std::vector<std::unique_ptr<FieldHolder>> children;
  SlotIndex fieldSlot;
  // Children are most of the form's entries: their table is indexed by
  // number. While the inputs are copied hardly anything asks where a child
  // lies, only whether it was filed: a bit a number answers that, and the
  // table is made when a slot is first asked for (the close's merge asks
  // for every one).
  NumberSet childNumbers;
  NumberTable childSlot;
  bool childSlotsIndexed = false;
  // The decoded names the top-level fields have taken: in the rename mode
  // every copy of a form adds its own, hundreds of thousands of them.
  FieldNamePool takenNames;
  // The field slot of the first top-level field of each decoded name as it
  // came (before any rename) followed by its digest: the field that a later
  // one of that name and content joins.
  std::unordered_map<std::string, size_t> byContent;
  // The last suffix given to each decoded name, where the search for a
  // free one goes on.
  std::unordered_map<std::string, int> lastSuffix;
  // The slots whose field was renamed: a merge into them keeps their name.
  std::unordered_set<size_t> renamedSlots;
};
