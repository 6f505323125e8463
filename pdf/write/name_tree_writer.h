// Writes a name tree of names already sorted and unique, each naming an
// object of the output: one node for a few names, else a root whose kids
// are leaves of consecutive names with their /Limits.
#pragma once

#include <string_view>
#include <vector>

class PdfOutput;

struct NameTreeEntry {
  std::string_view name;  // decoded bytes
  int number;             // tagged output number of the value
};

// Up to this many names the tree is a single node.
inline constexpr int kNameTreeFlatLimit = 40;

// Leaf size d and leaf count b for a tree of n names (n above the flat
// limit); the last leaf also takes the n mod d names left over.
void NameTreeLeafShape(int n, int* leafSize, int* leafCount);

// Writes the tree under the number root (tagged, already allocated);
// false when the root could not be begun.
bool WriteNameTree(PdfOutput& output, int root, const std::vector<NameTreeEntry>& sorted);
