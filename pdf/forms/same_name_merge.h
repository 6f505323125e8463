// The same-name merge at close. First the /Kids of every field keep only
// fields that are written, each once, and a field whose parent is not
// written stands at the top when it has a name; then, pass after pass
// until none is left, the children of one parent that share a name become
// one field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/forms/children_by_parent.h"

class FieldHolder;
struct FieldLists;
class PdfOutput;

class SameNameMerge {
 public:
  SameNameMerge(PdfOutput& output, FieldLists& lists);
  SameNameMerge(const SameNameMerge&) = delete;
  SameNameMerge& operator=(const SameNameMerge&) = delete;

  // Runs over the lists once the filing is settled; the fields the merge
  // makes count as coming from source.
  void Run(int source);
  void Clear();

  // Same parent and name together; empty slots last. <0, 0 or >0.
  static int CompareFields(const FieldHolder* a, const FieldHolder* b);

 private:
  void PruneTree();
  bool MergePass();
  bool MergeRun(size_t start, size_t end, int parent);
  // Takes out of run the entries whose content differs from the first's
  // and renames them; true when it renamed any.
  bool RenameDiffering(std::vector<FieldHolder*>& run, int parent);
  void Reparent(int from, int to);
  // Changes to a parent's /Kids wait until its kids are next looked at, so
  // that the runs under one parent cost one walk of its kids, not one each.
  void Flush(FieldHolder& holder);
  void FlushAll();
  void SetParent(FieldHolder& entry, int parent);
  void Drop(FieldHolder& entry);
  void IndexChildren();
  void AddChild(std::unique_ptr<FieldHolder> child);

  PdfOutput& m_output;
  FieldLists& m_lists;
  int m_source = 0;
  // The child slots by parent number (may hold stale slots): there is one
  // for every entry of the form.
  ChildrenByParent m_childrenOf;
  struct PendingKids {
    // As they came, sorted when flushed: a parent of a hundred copies'
    // kids waits with hundreds of them.
    std::vector<int> removed;
    std::vector<int> added;  // never among the removed
  };
  std::unordered_map<FieldHolder*, PendingKids> m_pending;
};
