// The output's parent tree: for each structure key, the elements that its
// object's content belongs to. Pages and form XObjects have one element per
// marked-content number, annotations a single element. Entries are kept as
// a few integers each across all inputs and written as one number tree when
// the output is closed.
#pragma once

#include <vector>

class PdfOutput;

class ParentTree {
 public:
  // Elements are tagged output numbers, 0 for a marked-content number that
  // no copied element holds (written as null).
  void AddArray(int key, const std::vector<int>& elements);
  void AddSingle(int key, int element);

  int size() const { return static_cast<int>(m_entries.size()); }
  bool empty() const { return m_entries.empty(); }

  // Writes the tree, entries by key (of keys added twice the first one
  // stays); returns the plain number of its root, 0 when empty. The tree is
  // empty afterwards.
  int Write(PdfOutput& output);

 private:
  struct Entry {
    int key;
    int start;  // first element in m_elements
    int count;  // -1 for a single element
  };

  void WriteValue(PdfOutput& output, const Entry& entry) const;

  std::vector<Entry> m_entries;
  std::vector<int> m_elements;
};
