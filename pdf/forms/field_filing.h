// Files the fields and widgets of each input in the output's form while its
// pages are copied. Each is held with its references already output
// numbers; a top-level field that shares its name with one filed before is
// merged with it, so that every fully qualified name stays unique; once the
// pages are copied, what the input's field tree knows and the copy did not
// meet (fields above those filed, widgets on no page) is filed too.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/forms/field_digest.h"
#include "pdf/forms/field_holder.h"
#include "pdf/forms/field_tree.h"
#include "pdf/forms/forms_mode.h"
#include "pdf/forms/parent_cells.h"

struct FieldLists;
class PdfOutput;
class PDFInput;
class PdfValue;

class FieldFiling {
 public:
  FieldFiling(PdfOutput& output, FieldLists& lists);
  FieldFiling(const FieldFiling&) = delete;
  FieldFiling& operator=(const FieldFiling&) = delete;

  // Marks the start of the fields of a new input.
  void BeginSource();
  // Reads the field tree of the input being copied, once, before its first
  // object is written.
  void PrepareSource(PDFInput& source);
  // The field or widget `number` of the input being copied, or null when
  // its form does not list it.
  const FieldTree::Node* TreeNode(int number) const { return m_tree.Find(number); }
  // Files a field or widget of source, read through the given translation
  // row.
  void StoreField(PdfObject& holder, PDFInput& source, int row);
  // Run once the input's pages are copied, with its /AcroForm: the fields
  // whose widgets lie on no page, and the fields above every field filed,
  // are copied from its field tree; its /SigFlags are kept.
  void FinishSource(PDFInput& source, const PdfValue& form);
  // Ends the filing at close: each child's /Parent names the field it
  // belongs to now, and the cells and the kid indexes go.
  void Settle();
  void Clear();

  void SetMode(FormsMode mode) { m_mode = mode; }

  // The input being copied, as FieldHolder::source counts them.
  int source() const { return m_source; }
  // The inputs' /SigFlags, combined; -1 while no input had them.
  int sigFlags() const { return m_sigFlags; }

 private:
  std::unique_ptr<FieldHolder> MakeHolder(PdfObject& holder, PDFInput& source, int row, int number);
  // A top-level field of the input: its form's defaults are pushed into it.
  std::unique_ptr<FieldHolder> MakeTopLevel(PdfObject& holder, PDFInput& source, int row,
                                            int number);
  // Copies the object `number` of the source with what it references, as
  // if a page had referred to it.
  void CopyFromTree(PDFInput& source, int number);
  // Files a top-level field whose name is taken: it joins the field of
  // its name and content, or is filed under a new name.
  void SetAsideClosedFields();
  void JoinOrRename(PdfObject& holder, PDFInput& source, int row, int number,
                    const std::string& name);
  void MergeTopLevel(size_t slot, PdfObject& holder, PDFInput& source, int row, int number);
  void AddChild(std::unique_ptr<FieldHolder> child);
  // Each child filed since the last time takes the parent its cell names
  // now; the cells go.
  void SettleParents();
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

  PdfOutput& m_output;
  FieldLists& m_lists;
  ParentCells m_cells;
  // The parent cell of each child from m_cellsBase on by its slot, while
  // inputs are copied.
  static constexpr uint32_t kNoCell = UINT32_MAX;
  std::vector<uint32_t> m_childCells;
  size_t m_cellsBase = 0;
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
  int m_sigFlags = -1;
  FormsMode m_mode = FormsMode::Merge;
  FieldDigest m_digests;
  // The top-level fields before this slot are set aside (rename mode).
  size_t m_closedFields = 0;
};
