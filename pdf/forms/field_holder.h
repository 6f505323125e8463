// One field or widget of the output's form. It owns a copy of its
// dictionary whose references are already output numbers, carries the
// field's tagged output number, and keeps the few facts the merge asks of
// every entry while the field store has the dictionary set aside. A form of
// many inputs holds hundreds of thousands of them, so it is kept small: no
// object holder of its own (one is made for the moment of its write), and
// what only top-level fields use lives in a record of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/forms/entry_body.h"
#include "pdf/forms/field_digest.h"

class FieldStore;
class PdfObject;
class PdfOutput;
class PdfValue;

class FieldHolder {
 public:
  FieldHolder(std::unique_ptr<PdfValue> value, int number, int source);
  ~FieldHolder();
  FieldHolder(const FieldHolder&) = delete;
  FieldHolder& operator=(const FieldHolder&) = delete;
  // Entries come and go by the hundred thousand: they are taken from a
  // pool of their size instead of each costing the general allocator's
  // header.
  static void* operator new(size_t size);
  static void operator delete(void* pointer, size_t size);

  // The dictionary, read back from the store when it was set aside; null
  // only when it cannot be had.
  PdfValue* Dict() const;
  // The dictionary while it is not set aside, else null: nothing is read.
  PdfValue* held() const { return m_body.held(); }
  bool Write(PdfOutput* target, int mapIndex);
  bool setAside() const { return m_body.placed(); }

  // What the merge asks of the entry, from its facts while it is set aside
  // (the dictionary is not read back for them), else from its dictionary.
  int ParentNumber() const;
  bool HasName() const;
  bool HasValue() const;
  bool HasKids() const;
  // /Kids when it is an array, with every kid added, else null.
  PdfValue* KidsArray() const;
  // The decoded /T; empty when it has none.
  DynString Name() const;
  // The text of /T as it came, whatever its kind; empty when it has none.
  std::string_view RawName() const;
  // Whether /T is a string that decodes to nothing: a field all the same,
  // whose full name is its parent's.
  bool HasEmptyName() const;
  // The entry's /Parent, without reading a dictionary that is set aside
  // back when it has one already.
  void SetParentEntry(int number);
  void RemoveKey(const char* key);
  // Copies the entry key, when the dictionary has it, into the dictionary to.
  void CopyEntryTo(PdfValue& to, const char* key) const;

  // The decoded /T of a field; empty when it has none.
  static DynString NameOf(const PdfObject& field);
  static DynString NameOf(const PdfValue* dict);

  // The output number.
  int objNum = 0;
  // For a top-level field while inputs are copied: the kids added since
  // the array was last read wait as numbers in the store's KidListing, so
  // that an added kid does not walk a long list: a field of a hundred
  // copies gains a hundred kids, each a value of the array once it is.
  // Adds a kid: its number joins the added ones unless the field lists it
  // already. False when the field has no /Kids array.
  bool AddKid(int number, FieldStore& store);
  // Whether kids added wait for the array.
  bool hasKidIndex() const;
  // Puts the added kids into the array and forgets the index.
  void SettleKids();

  // What the merge asks of every entry, kept while the dictionary is set
  // aside. The parent number is the entry's own while it is set aside:
  // /Parent takes it when the dictionary is read back.
  static constexpr int kStoreBits = 5;
  struct Facts {
    int parent = 0;
    uint32_t name = 0;  // the raw text of /T, in the store's name pool
    bool hasParent : 1 = false;
    bool hasName : 1 = false;
    bool nameIsString : 1 = false;
    bool hasKids : 1 = false;
    bool hasValue : 1 = false;
    // The entry's own bookkeeping, in the room the facts leave: the store
    // that has it in its care (FieldStore::ById), whether its text names
    // its parent by a reference, which a parent changed meanwhile replaces
    // in place, and whether it has a digest.
    uint8_t store : kStoreBits = 0;
    bool parentRef : 1 = false;
    bool hasDigest : 1 = false;
    // Whether name is the raw /T in the pool. Only the names of entries
    // with a parent are pooled: the merge compares those without reading
    // them back, and under --forms=rename every copy's top-level fields
    // have names of their own, hundreds of thousands of them.
    bool namePooled : 1 = false;
  };
  Facts facts;
  // Which input the field came from (see FieldFiling::BeginSource).
  int source;

  // What a named field holds itself (FieldDigest), for the merge of fields
  // of one name, kept by the store; none for the fields the merge makes.
  bool hasDigest() const { return facts.hasDigest; }

 private:
  friend class FieldStore;
  // The array as it stands, without the added kids.
  PdfValue* StoredKids() const;
  void AppendAddedKids() const;
  // The store that has the entry in its care (FieldStore::ById); null
  // while none has.
  FieldStore* store() const;
  // The digest's number in the store.
  uint32_t m_digest = 0;
  // The dictionary, or where its text lies in the store's file and how
  // long it is: the store keeps an entry in memory whose text would not
  // fit.
  EntryBody m_body;
};
