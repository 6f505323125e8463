// Where the form merge sets aside the dictionaries of the fields and
// widgets below the top level until close: as the text the output would
// write for them, in a temporary file. A form of many inputs has hundreds
// of thousands of them, and almost every one is only written at close. An
// entry set aside keeps the few facts the merge asks of every entry; the
// rest of its dictionary is read back the first time it is needed, and set
// aside again once enough entries are read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/spill_file.h"
#include "pdf/forms/field_digest.h"
#include "pdf/forms/field_digest_list.h"
#include "pdf/forms/field_name_pool.h"
#include "pdf/forms/kid_listing.h"

class FieldHolder;
class TokenWriter;

class FieldStore {
 public:
  // Entries read back before they are all set aside again.
  static constexpr size_t kLiveLimit = 64;
  // Stores alive at once that can take entries: an entry names its store
  // by a number of a few bits instead of a pointer, a word less in each of
  // hundreds of thousands. A run has one; a store past the limit takes
  // none, and its entries stay as they are.
  static constexpr int kStoreBits = 5;
  static constexpr uint32_t kMaxStores = (uint32_t{1} << kStoreBits) - 1;

  FieldStore();
  ~FieldStore();
  FieldStore(const FieldStore&) = delete;
  FieldStore& operator=(const FieldStore&) = delete;
  // The store alive under a number an entry holds; null for 0.
  static FieldStore* ById(uint32_t id);
  // This store's number; 0 when it has none.
  uint32_t id() const { return m_id; }

  // Sets the entry's dictionary aside; false (the entry unchanged) when it
  // cannot be written back as it is.
  bool SetAside(FieldHolder& entry);
  // Reads the entry's dictionary back; false when it cannot be had.
  bool Load(FieldHolder& entry);
  // Whether an entry set aside can be written from its text, without
  // reading it back.
  bool CanWrite(const FieldHolder& entry) const;
  // Writes that text as the output writes the entry's dictionary at the
  // start of a line; false when it cannot be had.
  bool WriteText(const FieldHolder& entry, TokenWriter& out);
  // Sets aside every entry read back, once there are more than the limit.
  void Trim();
  // Keeps what the entry holds itself, as a digest, for the merge by name.
  void KeepDigest(FieldHolder& entry, const FieldDigest::Value& digest);
  // The digest kept for the entry; null when it has none.
  const FieldDigest::Value* DigestOf(const FieldHolder& entry) const;
  // Forgets the entry (it is being freed, or leaves the store's care).
  void Forget(FieldHolder& entry) {
    m_live.erase(&entry);
    m_kids.Forget(&entry);
  }
  // The kid indexes of the fields that take kids while inputs are copied.
  KidListing& kids() { return m_kids; }
  void Clear();

  int64_t size() const { return m_file.size(); }
  // The raw /T text of an entry set aside, by its number in the pool.
  std::string_view NameText(uint32_t id) const { return m_names.Text(id); }

 private:
  // Before each text, the parent it names, where in it the /Parent
  // reference lies and the column it ends in: the entry keeps only where
  // the text lies. A text that names no parent by reference has parent 0.
  struct TextLayout {
    int32_t parent;
    int32_t parentAt;
    int32_t parentLength;
    int32_t column;
  };

  uint32_t m_id = 0;
  SpillFile m_file;
  FieldNamePool m_names;
  FieldDigestList m_digests;
  KidListing m_kids;
  std::unordered_set<FieldHolder*> m_live;
  std::string m_scratch;
};
