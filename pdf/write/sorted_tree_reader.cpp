/*
 * Walks a name tree or a number tree depth first and hands its key/value pairs to a callback,
 * either for the whole tree or until one key is found. The entry points lead to Walk with an
 * emptied m_seen and a Target; Walk reads a node, skips it by /Limits when a key is sought, visits
 * its pairs and then descends into its kids. Once the callback stops it, Walk answers false
 * through the whole recursion, which is why Find negates the result.
 */
#include "pdf/write/sorted_tree_reader.h"

#include "base/dyn_string.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"

// The key here serves only to skip nodes by /Limits; the match itself is made by the visitor Find
// passes. bytes is a view, so the caller's key must outlive the walk.
struct SortedTreeReader::Target {
  bool all = true;
  std::string_view bytes;
  long long number = 0;
};

bool SortedTreeReader::ForEach(const PdfValue* root, const Visit& visit) {
  // Numbers left from an earlier walk would make this one skip their nodes.
  m_seen.clear();
  return Walk(root, 0, Target{}, visit);
}

bool SortedTreeReader::ForEach(int rootNumber, const Visit& visit) {
  std::unique_ptr<PdfValue> root = PdfValue::MakeReference(rootNumber);
  return ForEach(root.get(), visit);
}

bool SortedTreeReader::Find(const PdfValue* root, std::string_view bytes, const Visit& found) {
  m_seen.clear();
  Target target{false, bytes, 0};
  DynString key;
  // A walk that was ended found the key.
  return !Walk(root, 0, target, [&](PdfValue& k, PdfValue& v) {
    if (!KeyBytes(k, key) || key.view() != bytes) return true;
    // The result of found is ignored: a match ends the walk either way.
    found(k, v);
    return false;
  });
}

bool SortedTreeReader::Find(int rootNumber, std::string_view bytes, const Visit& found) {
  std::unique_ptr<PdfValue> root = PdfValue::MakeReference(rootNumber);
  return Find(root.get(), bytes, found);
}

bool SortedTreeReader::Find(const PdfValue* root, long long key, const Visit& found) {
  m_seen.clear();
  Target target{false, {}, key};
  return !Walk(root, 0, target, [&](PdfValue& k, PdfValue& v) {
    if (k.kind != ValueKind::Integer || k.number != key) return true;
    found(k, v);
    return false;
  });
}

bool SortedTreeReader::KeyBytes(PdfValue& key, DynString& bytes) {
  ValueHandle text = m_source.Get(&key, m_mode);
  if (!text || text->kind != ValueKind::String) return false;
  DecodeString(text->text.data(), text->text.length(), bytes);
  return true;
}

bool SortedTreeReader::Excluded(PdfValue& node, const Target& target) {
  ValueHandle limits = m_source.Get(node.Get("/Limits"), m_mode);
  if (!limits.IsArray() || limits->ElementCount() < 2) return false;
  // Limits, like keys, may be objects of their own.
  ValueHandle low = m_source.Get(limits->ElementAt(0), m_mode);
  ValueHandle high = m_source.Get(limits->ElementAt(1), m_mode);
  if (m_kind == Kind::Numbers) {
    // Both bounds are inclusive: with /Limits [10 20] a search for 20 reads the node, one for 25
    // skips it. A bound that is missing or not an integer excludes nothing.
    return (low && low->kind == ValueKind::Integer && target.number < low->number) ||
           (high && high->kind == ValueKind::Integer && target.number > high->number);
  }
  DynString bytes;
  // string_view compares as unsigned bytes.
  if (low && KeyBytes(*low, bytes) && target.bytes < bytes.view()) return true;
  return high && KeyBytes(*high, bytes) && target.bytes > bytes.view();
}

bool SortedTreeReader::Walk(const PdfValue* given, int depth, const Target& target,
                            const Visit& visit) {
  // A direct node has no number to remember, so for it only the depth limit ends the descent.
  if (!given || depth > kMaxDepth) return true;
  // A node met twice means the tree loops or shares a subtree; neither can
  // hold a pair not already visited.
  if (given->kind == ValueKind::Reference && !m_seen.insert(given->number).second) return true;
  StreamedArray::Elements streamed;
  ValueHandle node = ReadNode(given, target, streamed);
  if (!node.IsDictionary()) return true;
  if (!target.all && Excluded(*node, target)) return true;
  ValueHandle pairs = m_source.Get(node->Get(m_kind == Kind::Names ? "/Names" : "/Nums"), m_mode);
  if (pairs.IsArray()) {
    // The streamed elements first, then the array's own chain.
    size_t next = 0;
    PdfValue* rest = pairs->FirstElement();
    PdfValue keyCell;
    PdfValue valueCell;
    // A pair may straddle both sources: if streamed holds 0, 12 0 R and 5 and the chain one
    // dictionary, the pairs are 0 with 12 0 R and 5 with the dictionary.
    auto take = [&](PdfValue& cell) -> PdfValue* {
      if (next < streamed.size()) {
        const StreamedArray::Element& e = streamed[next++];
        cell.kind = e.reference ? ValueKind::Reference : ValueKind::Integer;
        cell.number = e.number;
        return &cell;
      }
      PdfValue* element = rest;
      if (rest) rest = rest->NextSibling();
      return element;
    };
    while (PdfValue* key = take(keyCell)) {
      PdfValue* value = take(valueCell);
      // A last key without a value is dropped; the kids are still read.
      if (!value) break;
      if (!visit(*key, *value)) return false;
    }
  }
  ValueHandle kids = m_source.Get(node->Get(kKids), m_mode);
  if (!kids.IsArray()) return true;
  for (PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
    if (!Walk(kid, depth + 1, target, visit)) return false;
  return true;
}

ValueHandle SortedTreeReader::ReadNode(const PdfValue* given, const Target& target,
                                       StreamedArray::Elements& streamed) {
  if (!target.all || m_kind != Kind::Numbers || m_mode != Hold::Fresh ||
      given->kind != ValueKind::Reference)
    return m_source.Get(given, m_mode);
  {
    StreamedArray sink("/Nums");
    ValueHandle node = m_source.Get(given, m_mode);
    // When the sink is spoiled this node is given up, and the block ends the sink before the node
    // is read again without it.
    if (!sink.Spoiled()) {
      streamed = sink.TakeElements();
      return node;
    }
  }
  return m_source.Get(given, m_mode);
}
