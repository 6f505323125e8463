// The named destinations the output will carry: each input registers the
// names whose pages it imported, and at close they are written as one
// /Dests name tree, flat for a few names and with one level of leaves
// for more.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "base/dyn_string.h"
#include "pdf/write/named_dest_register.h"
#include "pdf/write/sorted_tree_writer.h"

class PdfOutput;
class PdfValue;

struct NamedDestEntry {
  DynString name;  // decoded bytes
  DynString view;  // e.g. "/XYZ null null null"
  int page = 0;    // 0-based output page index
  int number = 0;  // tagged output number of the destination object; 0 before
};

class NamedDestTable : public NamedDestRegister {
 public:
  // Up to this many names the tree is a single node.
  static constexpr int kFlatLimit = kSortedTreeFlatLimit;

  // False, changing nothing, when the name is registered already or the
  // page index is negative (the page was not imported).
  bool AddNamedDest(const DynString& name, int page, int x, int y, float zoom) override;

  // Writes the destination objects and the tree; when nameDictionary is
  // given, stores "/Dests" with a reference to the tree's root in it.
  // Returns the tagged number of the root, 0 when nothing was registered.
  // The table is empty afterwards.
  int WriteNamedDests(PdfOutput& output, PdfValue* nameDictionary);

  int size() const { return static_cast<int>(m_entries.size()); }
  bool empty() const { return m_entries.empty(); }
  const NamedDestEntry* Find(std::string_view name) const;

  // Leaf size d and leaf count b for a tree of n names (n above the flat
  // limit); the last leaf also takes the n mod d names left over.
  static void LeafShape(int n, int* leafSize, int* leafCount);

 private:
  std::unordered_map<std::string, NamedDestEntry> m_entries;
};
