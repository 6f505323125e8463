// Copies the structure tree of one input into the output after its pages
// were copied. Elements are read, written and dropped one at a time (only
// the chain from the top to the element at hand is in memory): an element
// keeps the content items that lie on copied pages, loses the /Pg of a
// page that was not copied, and is left out when none of its content
// arrived. The entries of the input's parent tree for the keys that the
// page copy wrote are then taken over with the output numbers of the
// copied elements.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class IdTree;
class ParentTree;
class PDFInput;
class PdfObject;
class PdfOutput;
class PdfValue;
class RoleMapMerge;
class StructKeyShifter;

class StructureCopier {
 public:
  // Element nesting beyond this is not followed; it bounds the recursion.
  static constexpr int kMaxDepth = 512;

  StructureCopier(PDFInput& input, PdfOutput& output, const StructKeyShifter& keys, IdTree& ids);
  ~StructureCopier();

  // Writes the elements below the input's root (its dictionary, whose /K
  // is taken out) and returns the tagged output numbers of the top-level ones that were
  // written, in order. They get the output's root as their /P, and `lang`
  // when it is given and they have no /Lang of their own.
  std::vector<int> CopyElements(PdfValue& root, int outputRoot, const PdfValue* lang);
  // Adds the entries of the input's parent tree whose objects were copied.
  void CopyParentTree(const PdfValue& root, ParentTree& tree);
  // A copy of value standing in the output: the objects it refers to are
  // written and its references are output numbers.
  std::unique_ptr<PdfValue> CopyValue(const PdfValue& value);
  // Renames the types and classes of the elements as they are written.
  void SetRoles(RoleMapMerge* roles) { m_roles = roles; }

 private:
  struct KidList;
  enum Mark : uint8_t { kUnseen = 0, kVisited = 1, kWritten = 2 };

  bool CopyElement(std::unique_ptr<PdfObject> holder, int parent, int page, int depth,
                   const PdfValue* lang);
  KidList TakeKids(PdfValue& element);
  std::unique_ptr<PdfObject> ReadKid(KidList& kids, const PdfValue& value);
  std::unique_ptr<PdfValue> ContentItem(const PdfValue& item, int page) const;
  std::vector<int> ElementNumbers(const PdfValue& array) const;
  int OutputElement(int number) const;
  Mark MarkOf(int number) const;
  void SetMark(int number, Mark mark);

  PDFInput& m_input;
  PdfOutput& m_output;
  const StructKeyShifter& m_keys;
  IdTree& m_ids;
  std::vector<uint8_t> m_marks;
  RoleMapMerge* m_roles = nullptr;
};
