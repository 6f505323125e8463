// The field tree of one input as its /AcroForm /Fields lists it: which
// objects are fields or widgets, and which field's /Kids lists each one.
// It is the form of the input, whatever back-links its objects carry, and
// it is read before the input's pages are copied, so that fields are known
// as fields when the copy meets them. Only numbers are kept, a few bytes a
// field.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PDFInput;
class PdfObject;
class PdfValue;

class FieldTree {
 public:
  struct Node {
    int number;  // source object number
    int parent;  // the field whose /Kids listed it first; 0 at the top
    bool kids;   // a non-terminal field
  };

  // Reads the tree of source's form; empty when it has none.
  void Read(PDFInput& source);
  void Clear();
  bool empty() const { return m_nodes.empty(); }
  const Node* Find(int number) const;
  // Preorder: every field before its kids, the top-level fields in the
  // order of /Fields.
  const std::vector<Node>& nodes() const { return m_nodes; }

  // The form's /DA and /Q, which its fields inherit; null when absent.
  const PdfValue* defaultAppearance() const { return m_da.get(); }
  const PdfValue* defaultQuadding() const { return m_q.get(); }

  // The annotations that the /Annots of the pages not copied list.
  static std::unordered_set<int> AnnotsOfPagesNotCopied(PDFInput& source);

 private:
  std::vector<Node> m_nodes;
  std::unordered_map<int, size_t> m_index;
  std::unique_ptr<PdfValue> m_da;
  std::unique_ptr<PdfValue> m_q;
};
