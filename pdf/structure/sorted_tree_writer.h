// Writes a name tree or a number tree whose entries are already sorted and
// unique: a single node for a few entries, otherwise a root over one level
// of leaves, each leaf with its /Limits, shaped like the output's /Dests
// tree.
#pragma once

#include <functional>

class PdfOutput;

struct SortedTreeEntries {
  // "/Names" or "/Nums".
  const char* arrayKey;
  int count;
  // Writes the key of entry i (a string or an integer).
  std::function<void(int)> writeKey;
  // Writes the value of entry i.
  std::function<void(int)> writeValue;
};

// Returns the plain output number of the root; 0 when there are no entries
// or the root could not be begun.
int WriteSortedTree(PdfOutput& output, const SortedTreeEntries& entries);
