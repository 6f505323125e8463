// The interactive form of the output: the fields and widgets of every input,
// taken out of the ordinary copy, merged so that each fully qualified name
// stays unique, and written with one /AcroForm when the output is closed.
//
// Two lists hold the fields: the field list has the top-level fields (no
// /Parent) in order of arrival, they make up /Fields; the child list has
// every other field or widget and the fields that merges make. Each entry
// owns a copy of its dictionary whose references are already output numbers,
// and carries the field's tagged output number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/forms/field_store.h"
#include "pdf/forms/field_tree.h"
#include "pdf/forms/form_fonts.h"
#include "pdf/read/pdf_object.h"

class PdfOutput;
class PDFInput;

// One field or widget of the output's form.
class FieldHolder : public PdfObject {
 public:
  static constexpr size_t kNoCell = SIZE_MAX;

  FieldHolder(std::unique_ptr<PdfValue> value, int number, int source);
  ~FieldHolder() override;

  // The dictionary, read back from the store when it was set aside; null
  // only when it cannot be had.
  PdfValue* Dict() const;
  bool Write(PdfFile* target, int mapIndex) override;
  bool setAside() const { return m_setAside; }

  // Which input the field came from (see FormMerge::BeginSource).
  int source;
  // While inputs are copied: the child's parent cell (FormMerge), and for
  // a top-level field the numbers its /Kids lists with the array's last
  // element, so that neither a rename nor an added kid walks a long list.
  size_t cell = kNoCell;
  bool kidsIndexed = false;
  std::unique_ptr<std::unordered_set<int>> kidNumbers;
  PdfValue* kidTail = nullptr;

  // What the merge asks of every entry, kept while the dictionary is set
  // aside. The parent number is the entry's own while it is set aside:
  // /Parent takes it when the dictionary is read back.
  struct Facts {
    int parent = 0;
    bool hasParent = false;
    bool hasName = false;
    bool nameIsString = false;
    bool hasKids = false;
    bool hasValue = false;
    std::string name;  // the raw text of /T
  };
  Facts facts;

 private:
  friend class FieldStore;
  FieldStore* m_store = nullptr;
  bool m_setAside = false;
  int64_t m_offset = 0;
  int64_t m_length = 0;
  // In the text: the parent it names, where its reference lies (-1: none),
  // and the column the text ends in.
  int m_textParent = 0;
  int64_t m_parentAt = -1;
  int m_parentLength = 0;
  int m_column = 0;
};

class FormMerge {
 public:
  explicit FormMerge(PdfOutput& output);
  ~FormMerge();
  FormMerge(const FormMerge&) = delete;
  FormMerge& operator=(const FormMerge&) = delete;

  // Marks the start of the fields of a new input.
  void BeginSource();
  // Reads the field tree of the input being copied, once, before its first
  // object is written.
  void PrepareSource(PDFInput& source);
  // The field or widget `number` of the input being copied, or null when
  // its form does not list it.
  const FieldTree::Node* TreeNode(int number) const { return m_tree.Find(number); }
  // Run once the input's pages are copied, with its /AcroForm: the fields
  // whose widgets lie on no page, and the fields above every field filed,
  // are copied from its field tree; its /SigFlags are kept.
  void FinishSource(PDFInput& source, const PdfValue& form);
  // Files a field or widget of source, read through the given translation
  // row. Fields that share a name with a filed top-level field are merged
  // with it.
  void StoreField(PdfObject& holder, PDFInput& source, int row);
  // Same parent and name together; empty slots last. <0, 0 or >0.
  static int CompareFields(const FieldHolder* a, const FieldHolder* b);

  // The stored fonts.
  void WriteFormResources();
  // Fonts, the same-name merge, every field, and /AcroForm (entered in the
  // catalog) when there is a top-level field; then the tables are freed.
  void WriteForms();

  FormFonts& fonts() { return m_fonts; }
  // Further /AcroForm entries (/NeedAppearances, /CO, /DR), a dictionary.
  PdfValue& ExtraEntries() { return *m_extra; }
  // Fonts are copied as they are, never stored.
  void SetKeepFonts(bool keep) { m_fonts.keepFonts = keep; }
  bool keepFonts() const { return m_fonts.keepFonts; }

  const std::vector<std::unique_ptr<FieldHolder>>& fieldList() const { return m_fields; }
  const std::vector<std::unique_ptr<FieldHolder>>& childList() const { return m_children; }

  // The decoded /T of a field; empty when it has none.
  static DynString NameOf(const PdfObject& field);
  static DynString NameOf(const FieldHolder& field);

 private:
  std::unique_ptr<FieldHolder> MakeHolder(PdfObject& holder, PDFInput& source, int row, int number);
  // A top-level field of the input: its form's defaults are pushed into it.
  std::unique_ptr<FieldHolder> MakeTopLevel(PdfObject& holder, PDFInput& source, int row,
                                            int number);
  // Copies the object `number` of the source with what it references, as
  // if a page had referred to it.
  void CopyFromTree(PDFInput& source, int number);
  // At close: /Kids keep only fields that are written, each once, and a
  // field whose parent is not written stands at the top when it has a name.
  void PruneTree();
  void MergeTopLevel(size_t slot, PdfObject& holder, PDFInput& source, int row, int number);
  void AddChild(std::unique_ptr<FieldHolder> child);
  // The /DA and /Q that the kids of a field merged away took from it (or
  // from its form) and that the field kept does not give: null for each
  // one the same.
  struct FormDefaults {
    std::unique_ptr<PdfValue> da;
    std::unique_ptr<PdfValue> q;
  };
  FormDefaults DefaultsLost(const FieldHolder& kept, const PdfValue& dropped) const;
  // Gives a kid of parent the defaults its merged-away parent gave it.
  void InheritDefaults(FieldHolder& kid, int parent);
  void AddKid(FieldHolder& field, int number);
  int ResolveAlias(int number) const;
  // Parent cells: every child names its parent through a cell, and a field
  // that takes another number (or merges into another field) moves or
  // joins its cell, whatever the number of its children.
  size_t CellFor(int number);
  size_t Root(size_t cell);
  void JoinParent(int from, int to);
  // Writes each child's final parent into its /Parent; the cells go.
  void SettleParents();

  // The same-name merge at close.
  bool MergePass();
  bool MergeRun(size_t start, size_t end, int parent);
  void Reparent(int from, int to);
  // Changes to a parent's /Kids wait until its kids are next looked at, so
  // that the runs under one parent cost one walk of its kids, not one each.
  void Flush(FieldHolder& holder);
  void FlushAll();
  FieldHolder* Lookup(int number) const;
  void SetParent(FieldHolder& entry, int parent);
  void Drop(FieldHolder& entry);
  void IndexChildren();
  void WriteAcroForm();
  void WriteResources();
  void Clear();

  PdfOutput& m_output;
  FormFonts m_fonts;
  FieldStore m_store;
  std::unique_ptr<PdfValue> m_extra;
  std::vector<std::unique_ptr<FieldHolder>> m_fields;
  std::vector<std::unique_ptr<FieldHolder>> m_children;
  // Indexes over the two lists, kept in step with every change.
  std::unordered_map<int, size_t> m_fieldSlot;
  std::unordered_map<int, size_t> m_childSlot;
  std::unordered_map<std::string, size_t> m_firstByName;
  struct ParentCell {
    int number;   // the parent's number, for a cell that is a root
    size_t link;  // itself for a root, else the cell it joined
  };
  std::vector<ParentCell> m_cells;
  std::unordered_map<int, size_t> m_cellOf;
  bool m_settled = false;
  // At close: the child slots by parent number (may hold stale slots).
  std::unordered_map<int, std::vector<size_t>> m_childrenOf;
  struct PendingKids {
    std::unordered_set<int> removed;
    std::vector<int> added;  // never among the removed
  };
  std::unordered_map<FieldHolder*, PendingKids> m_pending;
  // Numbers of merged-away top-level fields whose input is still being
  // copied: its later references to them lead to the field that took over.
  std::unordered_map<int, int> m_alias;
  // Of the input being copied: the defaults that the kids of a field
  // merged away take, by the number that field had.
  std::unordered_map<int, FormDefaults> m_kidDefaults;
  int m_source = 0;
  // The field tree of the input being copied.
  FieldTree m_tree;
  bool m_treeRead = false;
  // The inputs' /SigFlags, combined; -1 while no input had them.
  int m_sigFlags = -1;
};
