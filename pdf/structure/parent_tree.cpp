#include "pdf/structure/parent_tree.h"

#include <algorithm>
#include <cstring>

#include "pdf/write/pdf_output.h"
#include "pdf/write/sorted_tree_writer.h"

void ParentTree::Add(const Entry& entry, const int* elements, size_t n) {
  if (m_count > 0 && entry.key <= m_lastKey) m_rising = false;
  m_lastKey = entry.key;
  m_entries.Append(reinterpret_cast<const char*>(&entry), sizeof entry);
  m_elements.Append(reinterpret_cast<const char*>(elements), n * sizeof(int));
  ++m_count;
}

void ParentTree::AddArray(int key, const std::vector<int>& elements) {
  Add(Entry{key, static_cast<int32_t>(elements.size()), m_elements.size()}, elements.data(),
      elements.size());
}

void ParentTree::AddSingle(int key, int element) {
  Add(Entry{key, -1, m_elements.size()}, &element, 1);
}

ParentTree::Entry ParentTree::EntryAt(int i) {
  if (!m_rising) return m_sorted[static_cast<size_t>(i)];
  return RecordAt(i);
}

ParentTree::Entry ParentTree::RecordAt(int i) {
  Entry entry{0, -1, -1};
  if (const char* bytes = m_entries.Read(
          static_cast<int64_t>(i) * static_cast<int64_t>(sizeof entry), sizeof entry))
    std::memcpy(&entry, bytes, sizeof entry);
  return entry;
}

int ParentTree::ElementAt(const Entry& entry, int i) {
  int number = 0;
  const int64_t at = entry.start + static_cast<int64_t>(i) * static_cast<int64_t>(sizeof number);
  if (const char* bytes = at >= 0 ? m_elements.Read(at, sizeof number) : nullptr)
    std::memcpy(&number, bytes, sizeof number);
  return number;
}

void ParentTree::WriteValue(PdfOutput& output, const Entry& entry) {
  auto element = [&](int i) {
    int number = ElementAt(entry, i);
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
  int count = m_count;
  if (!m_rising) {
    // Inputs add their keys in rising ranges; only an input whose own tree
    // was out of order (or listed a key twice) gets here.
    m_sorted.reserve(static_cast<size_t>(m_count));
    for (int i = 0; i < m_count; ++i) m_sorted.push_back(RecordAt(i));
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    m_sorted.erase(std::unique(m_sorted.begin(), m_sorted.end(),
                               [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                   m_sorted.end());
    count = static_cast<int>(m_sorted.size());
  }
  SortedTreeEntries entries{"/Nums", count, [&](int i) { output.WriteInt(EntryAt(i).key); },
                            [&](int i) { WriteValue(output, EntryAt(i)); }};
  int root = WriteSortedTree(output, entries);
  std::vector<Entry>().swap(m_sorted);
  m_entries.Truncate(0);
  m_elements.Truncate(0);
  m_entries.DropReadBlock();
  m_elements.DropReadBlock();
  m_count = 0;
  m_rising = true;
  return root;
}
