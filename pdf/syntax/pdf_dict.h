// Dictionary of a PdfValue. The keys the engine reads all the time (page
// tree, stream length, filters, resources) live in fixed slots so that hot
// paths read them by number without comparing strings; further keys get
// slots from kPredefinedSlots on, found by a linear search (dictionaries
// stay small in practice).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/node_pool.h"

class PdfValue;

enum DictSlot : int {
  kLength = 0,
  kPages,
  kOutlines,
  kKids,
  kParent,
  kType,
  kCount,
  kResources,
  kDest,
  kContents,
  kAnnots,
  kFont,
  kMediaBox,
  kXObject,
  kFilter,
  kName,
  kProcSet,
  kFirst,
  kNext,
  kPrev,
  kPredefinedSlots
};

class PdfDict {
 public:
  static constexpr int kInitialCapacity = 30;
  static constexpr int kCapacityStep = 10;
  // The entry order stops growing once its capacity passes this value, so a
  // dictionary holds at most 65530 entries.
  static constexpr int kOrderGrowthLimit = 65525;

  PdfDict();
  ~PdfDict();
  PdfDict(const PdfDict&) = delete;
  PdfDict& operator=(const PdfDict&) = delete;

  // Dictionaries come from a pool like the values that hold them.
  static void* operator new(size_t size);
  static void operator delete(void* pointer, size_t size);

  // Slot of a key name (with its leading "/"), created when the dictionary
  // does not know the name yet. -1 for a null name or when no further slot
  // can be made.
  int KeySlot(const char* name);
  // Slot of an existing key name, -1 when there is none; never creates one.
  int FindSlot(const char* name) const;
  // Name of a slot; null for a slot that has no name.
  const char* KeyName(int slot) const;

  // Stores value under slot, replacing (and destroying) a value already
  // there without moving its entry. A refused value is destroyed; false then.
  bool SaveAttrVal(int slot, std::unique_ptr<PdfValue> value);
  // Same, by key name.
  bool SaveAttrVal(const char* name, std::unique_ptr<PdfValue> value);

  PdfValue* Get(int slot) const;
  // Exact key with its "/", or the plain (decoded) text of a key without it.
  PdfValue* Lookup(const char* name) const;

  // The i-th entry in storage order: its value (null once i reaches
  // entryCount()), and optionally its key name and slot.
  PdfValue* EntryAt(int i, const char** keyName = nullptr, int* slot = nullptr) const;
  int entryCount() const { return m_entryCount; }

  void RemoveEntry(int slot);
  void RemoveByName(const char* name);
  void RemoveAll();
  // Gives the i-th entry the key newName, keeping its place in the order.
  bool RenameEntry(int i, const char* newName);

  // Detaches the value of slot without destroying it (null if none).
  std::unique_ptr<PdfValue> TakeEntry(int slot);

  int slotCapacity() const { return m_slotCapacity; }
  int orderCapacity() const { return m_orderCapacity; }
  int keyCount() const { return m_keyCount; }

  // Detaches the value of the last entry (null when there is none); lets
  // value trees be taken apart without recursion.
  std::unique_ptr<PdfValue> TakeLastEntry();

  static const char* PredefinedName(int slot);

 private:
  int OrderIndex(int slot) const;

  // The first arrays of a dictionary come from a pool, like the nodes.
  std::vector<std::unique_ptr<PdfValue>,
              PooledArrayAllocator<std::unique_ptr<PdfValue>, kInitialCapacity>>
      m_values;  // by slot, m_slotCapacity long
  // Names of the slots from kPredefinedSlots on: shared copies from the
  // process's key registry, or copies owned in m_ownNames.
  std::vector<const char*, PooledArrayAllocator<const char*, 8>> m_extraNames;
  std::vector<std::unique_ptr<char[]>> m_ownNames;
  std::vector<uint16_t, PooledArrayAllocator<uint16_t, kInitialCapacity>>
      m_order;  // m_orderCapacity long
  // Built only once a dictionary has many keys, so that a hostile file with
  // tens of thousands of keys does not make key search quadratic.
  std::unordered_map<std::string_view, uint16_t> m_index;
  uint16_t m_entryCount = 0;
  uint16_t m_slotCapacity = 0;
  uint16_t m_orderCapacity = 0;
  uint16_t m_keyCount = 0;
};
