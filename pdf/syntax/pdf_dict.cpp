#include "pdf/syntax/pdf_dict.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/diag.h"
#include "base/dyn_string.h"
#include "base/node_pool.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_value.h"

namespace {

const char* const kPredefinedNames[kPredefinedSlots] = {
    "/Length",    "/Pages", "/Outlines", "/Kids",   "/Parent", "/Type",     "/Count",
    "/Resources", "/Dest",  "/Contents", "/Annots", "/Font",   "/MediaBox", "/XObject",
    "/Filter",    "/Name",  "/ProcSet",  "/First",  "/Next",   "/Prev"};

// Slot numbers are 16 bits wide; the last growth stops at the widest count.
constexpr int kMaxSlotCapacity = 65535;
// Below this many keys a linear search is the cheapest.
constexpr int kIndexThreshold = 64;

// Key names are few in practice (/Subtype, /Rect, /BaseFont ...), but every
// dictionary needs its own for each key beyond the predefined ones: short
// names are kept once for the whole process and shared. The registry is
// bounded so that a file of endless distinct keys cannot fill memory; other
// names are copied per dictionary.
constexpr size_t kMaxSharedLength = 40;
constexpr size_t kMaxSharedNames = 20000;

// Looked up by the name's bytes, without making a string for every key.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

const char* SharedKeyNameSlow(const char* name);

// Every key of every dictionary parsed comes here: a small cache of recent
// names answers most of them without hashing the whole name.
const char* SharedKeyName(const char* name) {
  constexpr size_t kCacheSize = 256;
  static thread_local const char* cache[kCacheSize] = {};
  const size_t n = std::strlen(name);
  if (n > kMaxSharedLength || n == 0) return n == 0 ? SharedKeyNameSlow(name) : nullptr;
  // A few bytes and the length tell the usual keys apart well enough; the
  // compare below settles it.
  const unsigned hash = static_cast<unsigned>(n) * 131u +
                        static_cast<unsigned char>(name[n / 2]) * 31u +
                        static_cast<unsigned char>(name[n - 1]) * 7u +
                        static_cast<unsigned char>(name[n > 1 ? 1 : 0]);
  const char*& cached = cache[hash % kCacheSize];
  if (cached && std::strcmp(cached, name) == 0) return cached;
  const char* shared = SharedKeyNameSlow(name);
  if (shared) cached = shared;
  return shared;
}

const char* SharedKeyNameSlow(const char* name) {
  // Never destroyed: dictionaries of static lifetime may still name keys
  // while the program exits.
  static std::unordered_set<std::string, NameHash, std::equal_to<>>& names =
      *std::make_unique<std::unordered_set<std::string, NameHash, std::equal_to<>>>().release();
  size_t n = std::strlen(name);
  if (n > kMaxSharedLength) return nullptr;
  std::string_view key(name, n);
  auto found = names.find(key);
  if (found != names.end()) return found->c_str();
  if (names.size() >= kMaxSharedNames) return nullptr;
  return names.emplace(key).first->c_str();
}

int IfNamed(const char* name, int slot) {
  // Called once the first letter matched: the second one rules out most
  // other keys (/Type and /Title) before the full compare.
  const char* known = kPredefinedNames[slot];
  if (name[2] != known[2]) return -1;
  return std::strcmp(name, known) == 0 ? slot : -1;
}

// The predefined slot of a key, by its first letter and at most four string
// compares instead of one per predefined name; -1 for any other key.
int PredefinedSlotOf(const char* name) {
  if (name[0] != '/') return -1;
  int slot = -1;
  switch (name[1]) {
    case 'A':
      return IfNamed(name, kAnnots);
    case 'C':
      return (slot = IfNamed(name, kCount)) >= 0 ? slot : IfNamed(name, kContents);
    case 'D':
      return IfNamed(name, kDest);
    case 'F':
      if ((slot = IfNamed(name, kFont)) >= 0 || (slot = IfNamed(name, kFilter)) >= 0) return slot;
      return IfNamed(name, kFirst);
    case 'K':
      return IfNamed(name, kKids);
    case 'L':
      return IfNamed(name, kLength);
    case 'M':
      return IfNamed(name, kMediaBox);
    case 'N':
      return (slot = IfNamed(name, kName)) >= 0 ? slot : IfNamed(name, kNext);
    case 'O':
      return IfNamed(name, kOutlines);
    case 'P':
      if ((slot = IfNamed(name, kPages)) >= 0 || (slot = IfNamed(name, kParent)) >= 0 ||
          (slot = IfNamed(name, kProcSet)) >= 0)
        return slot;
      return IfNamed(name, kPrev);
    case 'R':
      return IfNamed(name, kResources);
    case 'T':
      return IfNamed(name, kType);
    case 'X':
      return IfNamed(name, kXObject);
    default:
      return -1;
  }
}

}  // namespace

void* PdfDict::operator new(size_t size) {
  if (size != sizeof(PdfDict)) return ::operator new(size);
  return NodePool<sizeof(PdfDict)>::Allocate();
}

void PdfDict::operator delete(void* pointer, size_t size) {
  if (size != sizeof(PdfDict)) {
    ::operator delete(pointer);
    return;
  }
  NodePool<sizeof(PdfDict)>::Release(pointer);
}

PdfDict::PdfDict()
    : m_values(kInitialCapacity),
      m_order(kInitialCapacity),
      m_slotCapacity(kInitialCapacity),
      m_orderCapacity(kInitialCapacity),
      m_keyCount(kPredefinedSlots) {}

PdfDict::~PdfDict() = default;

const char* PdfDict::PredefinedName(int slot) {
  return slot >= 0 && slot < kPredefinedSlots ? kPredefinedNames[slot] : nullptr;
}

const char* PdfDict::KeyName(int slot) const {
  if (slot < 0 || slot >= m_keyCount) return nullptr;
  if (slot < kPredefinedSlots) return kPredefinedNames[slot];
  return m_extraNames[static_cast<size_t>(slot - kPredefinedSlots)];
}

int PdfDict::FindSlot(const char* name) const {
  if (!name) return -1;
  if (!m_index.empty()) {
    auto found = m_index.find(name);
    return found == m_index.end() ? -1 : found->second;
  }
  // Further slots never repeat a predefined name (KeySlot makes one only
  // when the name is unknown), so the predefined ones need no loop.
  int predefined = PredefinedSlotOf(name);
  if (predefined >= 0) return predefined;
  // The first two bytes (after "/" the first letter) rule out most keys
  // before a full compare.
  for (int slot = kPredefinedSlots; slot < m_keyCount; ++slot) {
    const char* key = KeyName(slot);
    if (key[0] == name[0] && (name[0] == 0 || key[1] == name[1]) && std::strcmp(key, name) == 0)
      return slot;
  }
  return -1;
}

int PdfDict::KeySlot(const char* name) {
  if (!name) return -1;
  int slot = -1;
  const char* shared = nullptr;
  if (m_index.empty() && (slot = PredefinedSlotOf(name)) < 0 && (shared = SharedKeyName(name))) {
    // A name the registry holds was shared in every dictionary that has it:
    // comparing the pointers is enough.
    for (int s = kPredefinedSlots; s < m_keyCount && slot < 0; ++s)
      if (m_extraNames[static_cast<size_t>(s - kPredefinedSlots)] == shared) slot = s;
  } else {
    slot = FindSlot(name);
  }
  if (slot >= 0) return slot;
  if (m_keyCount >= m_slotCapacity) {
    if (m_slotCapacity >= kMaxSlotCapacity) {
      DiagPrintf("KeySlot: too many keys\n");
      return -1;
    }
    int grown = m_slotCapacity + kCapacityStep;
    m_slotCapacity = static_cast<uint16_t>(grown < kMaxSlotCapacity ? grown : kMaxSlotCapacity);
    m_values.resize(m_slotCapacity);
  }
  if (m_extraNames.empty()) m_extraNames.reserve(8);
  if (!shared) shared = SharedKeyName(name);
  if (shared) {
    m_extraNames.push_back(shared);
  } else {
    size_t n = std::strlen(name);
    auto copy = std::make_unique<char[]>(n + 1);
    std::memcpy(copy.get(), name, n + 1);
    m_extraNames.push_back(copy.get());
    m_ownNames.push_back(std::move(copy));
  }
  slot = m_keyCount++;
  if (!m_index.empty()) {
    m_index.emplace(KeyName(slot), static_cast<uint16_t>(slot));
  } else if (m_keyCount > kIndexThreshold) {
    for (int s = 0; s < m_keyCount; ++s) m_index.emplace(KeyName(s), static_cast<uint16_t>(s));
  }
  return slot;
}

int PdfDict::OrderIndex(int slot) const {
  for (int i = 0; i < m_entryCount; ++i)
    if (m_order[static_cast<size_t>(i)] == slot) return i;
  return -1;
}

bool PdfDict::SaveAttrVal(int slot, std::unique_ptr<PdfValue> value) {
  // A slot without a name would make an entry that cannot be written.
  if (slot < 0 || slot >= m_slotCapacity || slot >= m_keyCount) {
    DiagPrintf("SaveAttrVal: program error \n");
    return false;
  }
  if (!value) return false;
  auto& held = m_values[static_cast<size_t>(slot)];
  if (held) {
    held = std::move(value);
    return true;
  }
  if (m_entryCount == m_orderCapacity) {
    if (m_orderCapacity > kOrderGrowthLimit) {
      DiagPrintf("SaveAttrVal: too many entries\n");
      return false;
    }
    m_orderCapacity = static_cast<uint16_t>(m_orderCapacity + kCapacityStep);
    m_order.resize(m_orderCapacity);
  }
  m_order[m_entryCount++] = static_cast<uint16_t>(slot);
  held = std::move(value);
  return true;
}

bool PdfDict::SaveAttrVal(const char* name, std::unique_ptr<PdfValue> value) {
  int slot = KeySlot(name);
  if (slot < 0) return false;
  return SaveAttrVal(slot, std::move(value));
}

PdfValue* PdfDict::Get(int slot) const {
  if (slot < 0 || slot >= m_slotCapacity) return nullptr;
  return m_values[static_cast<size_t>(slot)].get();
}

PdfValue* PdfDict::Lookup(const char* name) const {
  if (!name) return nullptr;
  if (name[0] == '/') {
    int slot = FindSlot(name);
    return slot >= 0 ? Get(slot) : nullptr;
  }
  DynString decoded;
  for (int slot = 0; slot < m_keyCount; ++slot) {
    DecodeName(KeyName(slot), decoded);
    if (decoded == name) return Get(slot);
  }
  return nullptr;
}

PdfValue* PdfDict::EntryAt(int i, const char** keyName, int* slot) const {
  if (i < 0 || i >= m_entryCount) {
    if (keyName) *keyName = nullptr;
    if (slot) *slot = -1;
    return nullptr;
  }
  int s = m_order[static_cast<size_t>(i)];
  if (keyName) *keyName = KeyName(s);
  if (slot) *slot = s;
  return m_values[static_cast<size_t>(s)].get();
}

std::unique_ptr<PdfValue> PdfDict::TakeEntry(int slot) {
  int index = slot >= 0 && slot < m_slotCapacity && m_values[static_cast<size_t>(slot)]
                  ? OrderIndex(slot)
                  : -1;
  if (index < 0) return nullptr;
  for (int i = index; i + 1 < m_entryCount; ++i)
    m_order[static_cast<size_t>(i)] = m_order[static_cast<size_t>(i) + 1];
  --m_entryCount;
  return std::move(m_values[static_cast<size_t>(slot)]);
}

void PdfDict::RemoveEntry(int slot) {
  TakeEntry(slot);
}

void PdfDict::RemoveByName(const char* name) {
  int slot = FindSlot(name);
  if (slot >= 0) RemoveEntry(slot);
}

void PdfDict::RemoveAll() {
  for (auto& value : m_values) value.reset();
  m_entryCount = 0;
}

bool PdfDict::RenameEntry(int i, const char* newName) {
  if (i < 0 || i >= m_entryCount || !newName) return false;
  int oldSlot = m_order[static_cast<size_t>(i)];
  if (std::strcmp(KeyName(oldSlot), newName) == 0) return true;
  int newSlot = KeySlot(newName);
  if (newSlot < 0) return false;
  // An entry already stored under the new name gives way, place and all, so
  // that the key does not appear twice.
  int other = m_values[static_cast<size_t>(newSlot)] ? OrderIndex(newSlot) : -1;
  if (other >= 0) {
    RemoveEntry(newSlot);
    if (other < i) --i;
  }
  m_order[static_cast<size_t>(i)] = static_cast<uint16_t>(newSlot);
  m_values[static_cast<size_t>(newSlot)] = std::move(m_values[static_cast<size_t>(oldSlot)]);
  return true;
}

std::unique_ptr<PdfValue> PdfDict::TakeLastEntry() {
  if (m_entryCount == 0) return nullptr;
  int slot = m_order[--m_entryCount];
  return std::move(m_values[static_cast<size_t>(slot)]);
}
