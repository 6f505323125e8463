#include "pdf/structure/id_tree.h"

#include <algorithm>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/structure/sorted_tree_writer.h"
#include "pdf/write/pdf_output.h"

bool IdTree::Add(std::string_view id, int element) {
  return m_ids.emplace(std::string(id), element).second;
}

int IdTree::Write(PdfOutput& output) {
  std::vector<const std::pair<const std::string, int>*> sorted;
  sorted.reserve(m_ids.size());
  for (const auto& entry : m_ids) sorted.push_back(&entry);
  // std::string compares its bytes as unsigned characters.
  std::sort(sorted.begin(), sorted.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  SortedTreeEntries entries{
      "/Names", static_cast<int>(sorted.size()),
      [&](int i) {
        const std::string& id = sorted[static_cast<size_t>(i)]->first;
        output.WriteStringBytes(DynString(id.data(), static_cast<int>(id.size())));
      },
      [&](int i) { output.WriteReference(sorted[static_cast<size_t>(i)]->second, 0); }};
  int root = WriteSortedTree(output, entries);
  std::unordered_map<std::string, int>().swap(m_ids);
  return root;
}
