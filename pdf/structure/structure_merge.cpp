/*
 * Joins the structure trees of several inputs into one tree for the output. For each input,
 * BeginInput chooses where its parent-tree keys start and returns the shifter that moves them;
 * once the pages are copied, MergeInput has a StructureCopier write the elements and gathers what
 * the root will need. Write then emits the trees, the maps and the root. An m_root of 0 means that
 * no input got as far as being merged, and Write then adds no tree.
 */
#include "pdf/structure/structure_merge.h"

#include <algorithm>
#include <cstring>

#include "base/dyn_string.h"
#include "pdf/read/pdf_object.h"
#include "pdf/structure/role_map_merge.h"
#include "pdf/structure/struct_element.h"
#include "pdf/structure/structure_copier.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

// The input's structure tree root, or null when it has none.
std::unique_ptr<PdfValue> InputRoot(PDFInput& input) {
  const PdfValue* catalog = input.catalog.get();
  if (!catalog || !catalog->IsDictionary()) return nullptr;
  // Read afresh: the copy takes the root apart.
  ValueHandle root = input.Get(catalog->Get("/StructTreeRoot"), Hold::Fresh);
  if (!root.IsDictionary()) return nullptr;
  // An owned value is handed over as it is; a borrowed one is cloned, because CopyElements removes
  // /K from the root it gets.
  return root.owned() ? root.Take()->TakeValue() : root->Clone();
}

// Decoded bytes, so that two spellings of one string compare equal; null or a value that is not a
// string gives empty text.
DynString TextOf(const PdfValue* value) {
  DynString text;
  if (value && value->kind == ValueKind::String)
    DecodeString(value->text.data(), value->text.length(), text);
  return text;
}

}  // namespace

StructureMerge::StructureMerge(PdfOutput& output) : m_output(output) {}

StructureMerge::~StructureMerge() = default;

bool StructureMerge::TakesCatalogKey(const char* key) {
  return key && std::strcmp(key, "/StructTreeRoot") == 0;
}

CopyHook* StructureMerge::BeginInput(PDFInput& input, bool withStructure) {
  // The previous shifter is about to be replaced, and for an input that was not merged it alone
  // knows how far the keys went.
  if (m_keys) m_keyEnd = std::max(m_keyEnd, m_keys->keyEnd());
  // Only told from the catalog: the root, read later, may hold a long /K.
  const PdfValue* catalog = input.catalog.get();
  const PdfValue* entry =
      catalog && catalog->IsDictionary() ? catalog->Get("/StructTreeRoot") : nullptr;
  // A reference counts as tagged without being followed; if it leads to no dictionary, MergeInput
  // finds no root and returns.
  const bool tagged = entry && (entry->kind == ValueKind::Reference || entry->IsDictionary());
  m_sawTaggedInput = m_sawTaggedInput || tagged;
  m_keysTagged = tagged && withStructure;
  // The keys of an input whose structure is not copied name no entry of
  // the output's parent tree; they are only kept off the keys that have
  // entries, before and after them.
  const int offset = m_keysTagged ? m_keyEnd : m_treeKeyEnd;
  // With both ends at 5, an input without structure starts at 5 and may raise m_keyEnd to 9; a
  // second one starts at 5 again, but the next merged input starts at 9.
  m_keys = std::make_unique<StructKeyShifter>(offset, tagged);
  return m_keys.get();
}

void StructureMerge::MergeInput(PDFInput& input, const PdfValue* documentLang) {
  if (!m_keys || !m_keysTagged) return;
  std::unique_ptr<PdfValue> root = InputRoot(input);
  if (!root) return;
  // Reserved before any element is written, since top-level elements carry this number as their
  // /P.
  if (m_root == 0) m_root = m_output.NewObjectNumber();

  ValueHandle langHolder = input.Get(input.catalog->Get("/Lang"), Hold::Fresh);
  const PdfValue* lang = langHolder.get();
  if (lang &&
      (lang->kind != ValueKind::String || TextOf(lang).view() == TextOf(documentLang).view()))
    lang = nullptr;

  StructureCopier copier(input, m_output, *m_keys, m_ids);
  ValueHandle roleMap = input.Get(root->Get("/RoleMap"), Hold::Fresh);
  ValueHandle classMap = input.Get(root->Get("/ClassMap"), Hold::Fresh);
  const PdfValue* roles = roleMap.IsDictionary() ? roleMap.get() : nullptr;
  const PdfValue* classes = classMap.IsDictionary() ? classMap.get() : nullptr;
  // The roles must be ready before CopyElements, which rewrites each element just before writing
  // it.
  m_roles.BeginInput(roles, classes, copier);
  copier.SetRoles(&m_roles);
  std::vector<int> top = copier.CopyElements(*root, m_root, lang);
  m_kids.insert(m_kids.end(), top.begin(), top.end());
  // Has to follow CopyElements: an entry is taken over only for elements already marked as
  // written.
  copier.CopyParentTree(*root, m_parentTree);
  m_roles.EndInput(classes, copier);
  m_keyEnd = std::max(m_keyEnd, m_keys->keyEnd());
  // The tree now has entries up to here, so later inputs without structure must start behind them
  // too.
  m_treeKeyEnd = m_keyEnd;
}

void StructureMerge::Write(PdfValue& catalog, PdfValue* catalogEntries) {
  PdfValue* entries = catalogEntries ? catalogEntries : &catalog;
  PdfValue* markInfo = entries->Get("/MarkInfo");
  if (m_root == 0) {
    // Tagged inputs whose structure could not be kept leave an untagged
    // document, and it must not claim otherwise.
    if (m_sawTaggedInput && markInfo && markInfo->IsDictionary())
      markInfo->SetEntry("/Marked", std::make_unique<PdfValue>("false"));
    return;
  }
  // Counts the last input as well, which no further BeginInput does, so that /ParentTreeNextKey
  // lies past its keys.
  if (m_keys) m_keyEnd = std::max(m_keyEnd, m_keys->keyEnd());
  // Both trees go out first because the root refers to them by number; a 0 leaves the entry out.
  const int parentTree = m_parentTree.Write(m_output);
  const int ids = m_ids.Write(m_output);

  std::unique_ptr<PdfValue> root = PdfValue::MakeDictionary();
  root->SetEntry(kType, PdfValue::MakeName("/StructTreeRoot"));
  std::unique_ptr<PdfValue> kids = PdfValue::MakeArray();
  ElementAppender append(*kids);
  for (int kid : m_kids) append.Append(PdfValue::MakeReference(kid));
  root->SetEntry("/K", std::move(kids));
  if (parentTree) root->SetEntry("/ParentTree", PdfValue::MakeReference(parentTree));
  root->SetEntry("/ParentTreeNextKey", PdfValue::MakeInteger(m_keyEnd));
  std::unique_ptr<PdfValue> roleMap = m_roles.TakeRoleMap();
  std::unique_ptr<PdfValue> classMap = m_roles.TakeClassMap();
  if (roleMap && roleMap->dict->entryCount() > 0) root->SetEntry("/RoleMap", std::move(roleMap));
  if (classMap && classMap->dict->entryCount() > 0)
    root->SetEntry("/ClassMap", std::move(classMap));
  if (ids) root->SetEntry("/IDTree", PdfValue::MakeReference(ids));
  if (m_output.BeginObject(m_root, 0)) {
    m_output.WriteValue(root.get(), 0);
    m_output.EndObj();
  }
  catalog.SetEntry("/StructTreeRoot", PdfValue::MakeReference(m_root));

  if (markInfo && markInfo->IsDictionary()) {
    markInfo->SetEntry("/Marked", std::make_unique<PdfValue>("true"));
  } else {
    std::unique_ptr<PdfValue> marked = PdfValue::MakeDictionary();
    marked->SetEntry("/Marked", std::make_unique<PdfValue>("true"));
    entries->SetEntry("/MarkInfo", std::move(marked));
  }
  // Swapping with an empty vector also releases the memory, which clear() would keep.
  std::vector<int>().swap(m_kids);
}
