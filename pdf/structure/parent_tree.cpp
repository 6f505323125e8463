/*
 * Gathers the values of all keys in one shared element list, with each entry marking its stretch
 * by start and count, and writes them sorted by key. Both Add methods only append, so a start once
 * recorded stays right until Write empties both lists.
 */
#include "pdf/structure/parent_tree.h"

#include <algorithm>

#include "pdf/write/pdf_output.h"
#include "pdf/write/sorted_tree_writer.h"

void ParentTree::AddArray(int key, const std::vector<int>& elements) {
  m_entries.push_back(
      Entry{key, static_cast<int>(m_elements.size()), static_cast<int>(elements.size())});
  m_elements.insert(m_elements.end(), elements.begin(), elements.end());
}

void ParentTree::AddSingle(int key, int element) {
  // -1 rather than 1 keeps a single element apart from an array of one, which is written in
  // brackets.
  m_entries.push_back(Entry{key, static_cast<int>(m_elements.size()), -1});
  m_elements.push_back(element);
}

void ParentTree::WriteValue(PdfOutput& output, const Entry& entry) const {
  auto element = [&](int i) {
    int number = m_elements[static_cast<size_t>(entry.start + i)];
    if (number == 0)
      output.WriteToken("null");
    else
      output.WriteReference(number, 0);
  };
  if (entry.count < 0) {
    element(0);
    return;
  }
  output.WriteToken("[");
  for (int i = 0; i < entry.count; ++i) element(i);
  output.WriteToken("]");
}

int ParentTree::Write(PdfOutput& output) {
  // Inputs add their keys in rising ranges; the sort only matters for an
  // input whose own tree was out of order.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  // The sort reorders the entries but not m_elements, so the starts still hold, and the elements
  // of a dropped duplicate are simply not written.
  m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                              [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                  m_entries.end());
  SortedTreeEntries entries{"/Nums", size(),
                            [&](int i) { output.WriteInt(m_entries[static_cast<size_t>(i)].key); },
                            [&](int i) { WriteValue(output, m_entries[static_cast<size_t>(i)]); }};
  int root = WriteSortedTree(output, entries);
  std::vector<Entry>().swap(m_entries);
  std::vector<int>().swap(m_elements);
  return root;
}
