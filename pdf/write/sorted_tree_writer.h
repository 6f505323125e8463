// Writes a name tree or a number tree whose entries are already sorted and
// unique: a single node for a few entries, otherwise a root over one level
// of leaves of consecutive entries, each leaf with its /Limits. Every tree
// the output writes this way (named destinations, attachments, structure
// trees) has the same shape.
#pragma once

#include <functional>

class PdfOutput;

// Up to this many entries the tree is a single node.
inline constexpr int kSortedTreeFlatLimit = 40;

// Leaf size d and leaf count b for a tree of n entries (n above the flat
// limit); the last leaf also takes the n mod d entries left over.
void SortedTreeLeafShape(int n, int* leafSize, int* leafCount);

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
