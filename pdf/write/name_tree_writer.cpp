/*
 * Writes a list of names with their object numbers as a PDF name tree: one object for a short
 * list, otherwise a root over a single level of leaves. The caller passes the list already sorted,
 * as the /Limits of a leaf are taken from its first and last entries.
 */
#include "pdf/write/name_tree_writer.h"

#include "base/dyn_string.h"
#include "pdf/write/pdf_output.h"

namespace {

void WriteEntries(PdfOutput& output, const std::vector<NameTreeEntry>& entries, size_t from,
                  size_t to) {
  for (size_t i = from; i < to; ++i) {
    output.WriteStringBytes(DynString(entries[i].name));
    output.WriteReference(entries[i].number, 0);
  }
}

}  // namespace

// Starts with leaves of 20 and, from 620 entries on, evens out leaf size and count. For 2000
// entries, 100 leaves of 20 become 33 leaves of 60; the 20 entries left over go to the last leaf.
void NameTreeLeafShape(int n, int* leafSize, int* leafCount) {
  int d = 20;
  int b = n / d;
  if (b >= 31) {
    while (d + 10 < b) {
      d = (b + d) / 2;
      b = n / d;
    }
  }
  *leafSize = d;
  *leafCount = b;
}

bool WriteNameTree(PdfOutput& output, int root, const std::vector<NameTreeEntry>& sorted) {
  if (!output.BeginObject(root, 0)) return false;
  const int n = static_cast<int>(sorted.size());
  if (n <= kNameTreeFlatLimit) {
    output.WriteToken("<<");
    output.WriteToken("/Names [");
    WriteEntries(output, sorted, 0, sorted.size());
    output.WriteToken("] >>");
    output.EndObj();
    return true;
  }
  int d = 0;
  int b = 0;
  NameTreeLeafShape(n, &d, &b);
  std::vector<int> leaves;
  leaves.reserve(static_cast<size_t>(b));
  output.WriteToken("<< /Kids [");
  // The leaf numbers are reserved here because the root lists them before the leaves are written.
  for (int k = 0; k < b; ++k) {
    leaves.push_back(output.NewObjectNumber());
    output.WriteReference(leaves.back(), 0);
  }
  output.WriteToken("] >>");
  output.EndObj();
  for (int k = 0; k < b; ++k) {
    size_t from = static_cast<size_t>(k) * static_cast<size_t>(d);
    size_t to = k == b - 1 ? sorted.size() : from + static_cast<size_t>(d);
    if (!output.BeginObject(leaves[static_cast<size_t>(k)], 0)) continue;
    output.WriteToken("<< /Limits [");
    output.WriteStringBytes(DynString(sorted[from].name));
    output.WriteStringBytes(DynString(sorted[to - 1].name));
    output.WriteToken("]");
    output.NewLine();
    output.WriteToken("/Names [");
    WriteEntries(output, sorted, from, to);
    output.WriteToken("] >>");
    output.EndObj();
  }
  return true;
}
