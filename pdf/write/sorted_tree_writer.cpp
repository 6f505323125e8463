/*
 * Writes entries, reached only through their callbacks, as a tree of at most two levels. The root
 * goes out first, naming leaf numbers allocated while its /Kids array is being written, and the
 * leaves follow in that order. Keys at leaf ends are asked for twice, once for /Limits, so
 * writeKey must be repeatable.
 */
#include "pdf/write/sorted_tree_writer.h"

#include <vector>

#include "pdf/write/pdf_output.h"

namespace {

void WriteEntries(PdfOutput& output, const SortedTreeEntries& entries, int from, int to) {
  output.WriteToken(entries.arrayKey);
  output.WriteToken("[");
  for (int i = from; i < to; ++i) {
    entries.writeKey(i);
    entries.writeValue(i);
  }
  // Also closes the dictionary that the caller opened.
  output.WriteToken("] >>");
}

}  // namespace

void SortedTreeLeafShape(int n, int* leafSize, int* leafCount) {
  int d = 20;
  int b = n / d;
  // Evens out leaf size and count: for n = 1000, 20 and 50 become 35 and 28, and the loop ends as
  // 45 is not below 28.
  if (b >= 31) {
    while (d + 10 < b) {
      d = (b + d) / 2;
      b = n / d;
    }
  }
  *leafSize = d;
  *leafCount = b;
}

int WriteSortedTree(PdfOutput& output, const SortedTreeEntries& entries) {
  const int n = entries.count;
  if (n <= 0) return 0;
  const int root = output.NewObjectNumber();
  if (!output.BeginObject(root, 0)) return 0;
  if (n <= kSortedTreeFlatLimit) {
    output.WriteToken("<<");
    WriteEntries(output, entries, 0, n);
    output.EndObj();
    return root;
  }
  int d = 0;
  int b = 0;
  SortedTreeLeafShape(n, &d, &b);
  std::vector<int> leaves;
  leaves.reserve(static_cast<size_t>(b));
  output.WriteToken("<< /Kids [");
  for (int k = 0; k < b; ++k) {
    leaves.push_back(output.NewObjectNumber());
    output.WriteReference(leaves.back(), 0);
  }
  output.WriteToken("] >>");
  output.EndObj();
  for (int k = 0; k < b; ++k) {
    const int from = k * d;
    const int to = k == b - 1 ? n : from + d;
    if (!output.BeginObject(leaves[static_cast<size_t>(k)], 0)) continue;
    output.WriteToken("<< /Limits [");
    entries.writeKey(from);
    entries.writeKey(to - 1);
    output.WriteToken("]");
    output.NewLine();
    WriteEntries(output, entries, from, to);
    output.EndObj();
  }
  return root;
}
