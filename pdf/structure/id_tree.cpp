/*
 * Collects identifiers in one byte buffer with an offset entry for each, then sorts, thins and
 * writes them together at the end. Write uses up what Add gathered.
 */
#include "pdf/structure/id_tree.h"

#include <algorithm>

#include "base/dyn_string.h"
#include "pdf/write/pdf_output.h"
#include "pdf/write/sorted_tree_writer.h"

void IdTree::Add(std::string_view id, int element) {
  // The offset must be taken before the append below moves the buffer's end.
  m_entries.push_back(
      Entry{static_cast<uint32_t>(m_bytes.size()), static_cast<uint32_t>(id.size()), element});
  m_bytes.append(id);
}

int IdTree::Write(PdfOutput& output) {
  // string_view compares its bytes as unsigned characters; the stable sort
  // keeps the first of equal identifiers first.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [&](const Entry& a, const Entry& b) { return IdOf(a) < IdOf(b); });
  // unique drops equal neighbours only, so it relies on the sort.
  m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                              [&](const Entry& a, const Entry& b) { return IdOf(a) == IdOf(b); }),
                  m_entries.end());
  SortedTreeEntries entries{
      "/Names", static_cast<int>(m_entries.size()),
      [&](int i) {
        std::string_view id = IdOf(m_entries[static_cast<size_t>(i)]);
        output.WriteStringBytes(DynString(id));
      },
      [&](int i) { output.WriteReference(m_entries[static_cast<size_t>(i)].element, 0); }};
  int root = WriteSortedTree(output, entries);
  // The callbacks above index m_entries, so this waits until the tree is written. Swapping frees
  // the memory, which clear would keep.
  std::vector<Entry>().swap(m_entries);
  std::string().swap(m_bytes);
  return root;
}
