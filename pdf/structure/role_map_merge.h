// The output's role map and class map, made of the inputs': a later
// input's entry that would change what an earlier input's elements mean
// (another role for the same type, a role for a type an earlier input used
// without one, a class of the same name) is kept apart under a new type or
// class name, and that input's elements are renamed to it as they are
// copied. A later input's type that an earlier input mapped, and that it
// uses without a role, is renamed too: to a new name mapped to the type
// where it is a standard one, unmapped where it is not. Every element
// keeps the meaning it had in its input.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

class PdfValue;
class StructureCopier;

class RoleMapMerge {
 public:
  // Types recorded as used beyond this count are not told apart; a later
  // role for any type not yet mapped is then kept apart.
  static constexpr size_t kMaxUsedTypes = 4096;

  RoleMapMerge();
  ~RoleMapMerge();

  // Before the input's elements are copied: takes its role map and decides
  // the renames of its types and classes (maps are resolved dictionaries,
  // or null). copier copies values into the output.
  void BeginInput(const PdfValue* roleMap, const PdfValue* classMap, StructureCopier& copier);
  // After its elements were copied: takes its class map's entries, whose
  // attribute objects are written then.
  void EndInput(const PdfValue* classMap, StructureCopier& copier);
  // An element of the input about to be written: its /S and /C take the
  // names decided for this input. The types used are remembered.
  void Rewrite(PdfValue& element);

  // The merged maps; null when no input had entries.
  std::unique_ptr<PdfValue> TakeRoleMap() { return std::move(m_roleMap); }
  std::unique_ptr<PdfValue> TakeClassMap() { return std::move(m_classMap); }

 private:
  std::string UniqueName(const std::string& name, const PdfValue* own) const;
  // The name of a type this input uses without a role that an earlier
  // input's role map maps; empty when it needs none.
  const std::string* UnmappedHere(const std::string& type);
  void RecordUse(const std::string& type);

  std::unique_ptr<PdfValue> m_roleMap;
  std::unique_ptr<PdfValue> m_classMap;
  std::unordered_set<std::string> m_used;
  bool m_usedOverflow = false;
  // This input's renames: input name -> output name.
  std::unordered_map<std::string, std::string> m_types;
  std::unordered_map<std::string, std::string> m_classes;
  // The types this input's own role map names.
  std::unordered_set<std::string> m_ownTypes;
};
