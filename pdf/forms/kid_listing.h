// The kid indexes of the top-level fields while the inputs are copied. A
// field gains kids from every copy that joins it, and each added kid waits
// as a number until the field's /Kids is next read; which kids a field
// lists already, so that an added kid does not walk a long list, is one
// table for all fields, kid number to the id of the index of the field that
// listed it first. A kid that another field's index holds there too is
// kept in a set of the field's own. The indexes live here, by field, so
// that the many entries that never take a kid carry nothing for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pdf/forms/number_table.h"
#include "pdf/forms/slot_index.h"

class FieldHolder;

class KidListing {
 public:
  struct Index {
    uint32_t id = 0;
    std::vector<int> added;
    std::unique_ptr<SlotIndex> shared;  // used as a set
  };

  // The field's index; null while it has none.
  Index* Find(const FieldHolder* field);
  // A new index for the field, which has none.
  Index& Make(const FieldHolder* field);
  // Marks number as a kid the index lists; false when it did already.
  bool Mark(Index& index, int number);
  // Takes number off the table where the index put it there.
  void Unmark(const Index& index, int number);
  // Forgets the field's index.
  void Forget(const FieldHolder* field);
  void Clear();

 private:
  // A form has far fewer field indexes than entries: two bytes a number,
  // an index past them in the hash table beside.
  BasicNumberTable<2> m_owner;
  uint32_t m_next = 0;
  std::unordered_map<const FieldHolder*, Index> m_indexes;
};
