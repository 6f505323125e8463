/*
 * Collects named destinations during the import and writes them out together at the end.
 * AddNamedDest fixes the view text at once, but object numbers are only assigned in
 * WriteNamedDests. That method sorts the entries, writes one destination object for each, and then
 * has WriteSortedTree build the tree that refers to those numbers.
 */
#include "pdf/annots/named_dest_table.h"

#include <algorithm>
#include <vector>

#include "base/number_format.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_output.h"
#include "pdf/write/sorted_tree_writer.h"

namespace {

void AppendReal(DynString& text, double value) {
  char buffer[32];
  text.Append(FormatReal(value, buffer, sizeof buffer));
}

// Coordinates are written only as a pair: x 72 with y 700 gives "/XYZ 72 700 null" at zoom 0,
// while x 72 with y 0 gives "/XYZ null null null".
DynString ViewText(int x, int y, float zoom) {
  DynString view("/XYZ ");
  if (x != 0 && y != 0) {
    AppendReal(view, x);
    view.AppendChar(' ');
    AppendReal(view, y);
  } else {
    view.Append("null null");
  }
  if (zoom != 0.0f) {
    view.AppendChar(' ');
    AppendReal(view, zoom);
  } else {
    view.Append(" null");
  }
  return view;
}

}  // namespace

bool NamedDestTable::AddNamedDest(const DynString& name, int page, int x, int y, float zoom) {
  if (page < 0) return false;
  std::string key(name.view());
  // The first registration of a name wins; a later one does not alter its page or view.
  if (m_entries.count(key)) return false;
  NamedDestEntry entry;
  entry.name = name;
  entry.view = ViewText(static_cast<int16_t>(x), static_cast<int16_t>(y), zoom);
  entry.page = page;
  m_entries.emplace(std::move(key), std::move(entry));
  return true;
}

const NamedDestEntry* NamedDestTable::Find(std::string_view name) const {
  auto it = m_entries.find(std::string(name));
  return it == m_entries.end() ? nullptr : &it->second;
}

void NamedDestTable::LeafShape(int n, int* leafSize, int* leafCount) {
  SortedTreeLeafShape(n, leafSize, leafCount);
}

int NamedDestTable::WriteNamedDests(PdfOutput& output, PdfValue* nameDictionary) {
  if (m_entries.empty()) return 0;
  std::vector<NamedDestEntry*> sorted;
  sorted.reserve(m_entries.size());
  // The pointers lead into the map's own entries, so the map must not be cleared before the tree
  // is written.
  for (auto& [key, entry] : m_entries) sorted.push_back(&entry);
  // string_view compares bytes as unsigned characters.
  std::sort(sorted.begin(), sorted.end(), [](const NamedDestEntry* a, const NamedDestEntry* b) {
    return a->name.view() < b->name.view();
  });

  std::vector<NamedDestEntry*> kept;
  kept.reserve(sorted.size());
  std::string_view previous;
  for (NamedDestEntry* entry : sorted) {
    // `previous` starts out empty, so an entry with an empty name is passed over as well.
    if (entry->name.view() == previous) continue;
    previous = entry->name.view();
    if (entry->number == 0) {
      int number = output.NewObjectNumber();
      // An entry whose object cannot be begun is left out of `kept`, so the tree never refers to a
      // destination that was not written.
      if (!output.BeginObject(number, 0)) continue;
      entry->number = number;
      output.WriteToken("<</D [");
      output.WritePageRef(entry->page);
      output.WriteText(entry->view);
      output.WriteToken("] >>");
      output.EndObj();
    }
    kept.push_back(entry);
  }

  SortedTreeEntries tree{
      "/Names", static_cast<int>(kept.size()),
      [&](int i) { output.WriteStringBytes(kept[static_cast<size_t>(i)]->name); },
      [&](int i) { output.WriteReference(kept[static_cast<size_t>(i)]->number, 0); }};
  const int root = WriteSortedTree(output, tree);
  if (root && nameDictionary && nameDictionary->IsDictionary())
    nameDictionary->SetEntry("/Dests", PdfValue::MakeReference(root));
  m_entries.clear();
  return root;
}
