// The output's one structure tree, made of the trees of all tagged inputs:
// its /K holds each input's top-level elements in input order, its parent
// tree the entries of every input under keys moved apart, its ID tree the
// inputs' merged (the first input's entry wins a clash), and its role map
// and class map the inputs' with clashing entries kept apart. Across inputs it keeps only this
// bookkeeping; each input's elements are written while the input is open.
#pragma once

#include <memory>
#include <vector>

#include "pdf/structure/id_tree.h"
#include "pdf/structure/parent_tree.h"
#include "pdf/structure/role_map_merge.h"
#include "pdf/structure/struct_key_shifter.h"

class PDFInput;
class PdfOutput;
class PdfValue;

class StructureMerge {
 public:
  explicit StructureMerge(PdfOutput& output);
  ~StructureMerge();

  // The catalog entry that this merge takes over from the inputs.
  static bool TakesCatalogKey(const char* key);

  // Before the input's pages are copied: the copy hook to install on it for
  // the copy. withStructure false (two-up pages, whose marked content ids
  // collide) writes a tagged input without its structure. The hook
  // lives until the next call.
  CopyHook* BeginInput(PDFInput& input, bool withStructure);
  // After its pages were copied, while it is open: writes the input's
  // elements and takes its parent-tree entries, role map and class map.
  // documentLang is the output's /Lang; top-level elements of an input in
  // another language get the input's own.
  void MergeInput(PDFInput& input, const PdfValue* documentLang);
  // At close, before the catalog's entries are written: writes the parent
  // tree, the ID tree and the root, enters /StructTreeRoot in `catalog` and
  // marks the document tagged in /MarkInfo of `catalogEntries` (the entries
  // taken from the inputs, null when none were).
  void Write(PdfValue& catalog, PdfValue* catalogEntries);

  // Tagged number of the output's root; 0 while no input brought elements.
  int root() const { return m_root; }

 private:
  PdfOutput& m_output;
  std::unique_ptr<StructKeyShifter> m_keys;
  bool m_keysTagged = false;
  // One more than the highest key any written object carries, and than the
  // highest key the parent tree has entries for.
  int m_keyEnd = 0;
  int m_treeKeyEnd = 0;
  bool m_sawTaggedInput = false;
  int m_root = 0;
  std::vector<int> m_kids;
  ParentTree m_parentTree;
  IdTree m_ids;
  RoleMapMerge m_roles;
};
