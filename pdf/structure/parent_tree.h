// The output's parent tree: for each structure key, the elements that its
// object's content belongs to. Pages and form XObjects have one element per
// marked-content number, annotations a single element. Entries of all
// inputs are set aside in spill files as they come (a page may carry tens
// of thousands of keys, and a run thousands of tagged inputs) and written
// as one number tree when the output is closed.
#pragma once

#include <cstdint>
#include <vector>

#include "base/spill_file.h"

class PdfOutput;

class ParentTree {
 public:
  // Elements are tagged output numbers, 0 for a marked-content number that
  // no copied element holds (written as null).
  void AddArray(int key, const std::vector<int>& elements);
  void AddSingle(int key, int element);

  int size() const { return m_count; }
  bool empty() const { return m_count == 0; }

  // Writes the tree, entries by key (of keys added twice the first one
  // stays); returns the plain number of its root, 0 when empty. The tree is
  // empty afterwards.
  int Write(PdfOutput& output);

 private:
  struct Entry {
    int32_t key;
    int32_t count;  // -1 for a single element
    int64_t start;  // first element's byte offset in m_elements
  };

  void Add(const Entry& entry, const int* elements, size_t n);
  // The i-th entry written, in key order; the i-th one added.
  Entry EntryAt(int i);
  Entry RecordAt(int i);
  int ElementAt(const Entry& entry, int i);
  void WriteValue(PdfOutput& output, const Entry& entry);

  // Entries as fixed records in the order added; elements as 4-byte
  // numbers.
  SpillFile m_entries;
  SpillFile m_elements;
  int m_count = 0;
  // Keys rose strictly so far: the entries need no sort.
  bool m_rising = true;
  int m_lastKey = 0;
  // Only for a tree added out of order: the entries sorted.
  std::vector<Entry> m_sorted;
};
