// Reads a name tree or a number tree of an input, the counterpart of
// sorted_tree_writer: every key/value pair in tree order, or the one pair of
// a key. All readers of such trees share its rules: nodes and their arrays
// may be given directly or by reference, a node met twice is read once, the
// tree is followed kMaxDepth levels deep, and name keys compare as their
// decoded string bytes taken as unsigned bytes (number keys as integers).
// The pairs are handed over as the tree holds them, unresolved, so that a
// caller that needs only part of a value reads only that.
#pragma once

#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pdf/read/object_cache.h"
#include "pdf/syntax/streamed_array.h"

class DynString;

class SortedTreeReader {
 public:
  enum class Kind { Names, Numbers };

  // Nodes up to this depth below the root are read (the root is at 0). Real
  // trees are two or three levels deep; the bound keeps a hostile tree from
  // exhausting the stack.
  static constexpr int kMaxDepth = 64;

  // Called with each pair: the key as written (a name tree's key may be a
  // reference to a string, see KeyBytes) and the value as written. Returning
  // false ends the walk. Both live as long as the call.
  using Visit = std::function<bool(PdfValue& key, PdfValue& value)>;

  // Nodes are read from `source` as `mode` says.
  SortedTreeReader(ObjectCache& source, Kind kind, Hold mode)
      : m_source(source), m_kind(kind), m_mode(mode) {}

  // Every pair below `root` (a node or a reference to one) in tree order;
  // false when `visit` ended the walk.
  bool ForEach(const PdfValue* root, const Visit& visit);
  bool ForEach(int rootNumber, const Visit& visit);

  // The pair of a name tree whose key is `bytes`, handed to `found`; false
  // when the tree has none. /Limits that exclude the key skip a node.
  bool Find(const PdfValue* root, std::string_view bytes, const Visit& found);
  bool Find(int rootNumber, std::string_view bytes, const Visit& found);
  // The pair of a number tree whose key is `key`.
  bool Find(const PdfValue* root, long long key, const Visit& found);

  // The decoded bytes of a name tree key, through a reference; false when it
  // is not a string.
  bool KeyBytes(PdfValue& key, DynString& bytes);

 private:
  // What a walk looks for: every pair, or one key.
  struct Target;

  bool Walk(const PdfValue* node, int depth, const Target& target, const Visit& visit);
  // The node `given` names; a number tree's node read afresh for a walk over
  // every pair leaves the integers and references that lead its /Nums in
  // `streamed` instead of in the array.
  ValueHandle ReadNode(const PdfValue* given, const Target& target,
                       StreamedArray::Elements& streamed);
  bool Excluded(PdfValue& node, const Target& target);

  ObjectCache& m_source;
  Kind m_kind;
  Hold m_mode;
  std::unordered_set<int> m_seen;
};
