#include "pdf/structure/role_map_merge.h"

#include "pdf/structure/structure_copier.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

bool IsStandardType(std::string_view type) {
  static constexpr std::string_view kStandard[] = {"/Document",   "/DocumentFragment",
                                                   "/Part",       "/Art",
                                                   "/Sect",       "/Div",
                                                   "/BlockQuote", "/Caption",
                                                   "/TOC",        "/TOCI",
                                                   "/Index",      "/NonStruct",
                                                   "/Private",    "/Aside",
                                                   "/Title",      "/FENote",
                                                   "/P",          "/H",
                                                   "/H1",         "/H2",
                                                   "/H3",         "/H4",
                                                   "/H5",         "/H6",
                                                   "/L",          "/LI",
                                                   "/Lbl",        "/LBody",
                                                   "/Table",      "/TR",
                                                   "/TH",         "/TD",
                                                   "/THead",      "/TBody",
                                                   "/TFoot",      "/Span",
                                                   "/Quote",      "/Note",
                                                   "/Reference",  "/BibEntry",
                                                   "/Code",       "/Link",
                                                   "/Annot",      "/Ruby",
                                                   "/RB",         "/RT",
                                                   "/RP",         "/Warichu",
                                                   "/WT",         "/WP",
                                                   "/Figure",     "/Formula",
                                                   "/Form",       "/Sub",
                                                   "/Em",         "/Strong",
                                                   "/Artifact"};
  for (std::string_view s : kStandard)
    if (s == type) return true;
  return false;
}

std::string NameOf(const PdfValue* value) {
  if (!value || value->kind != ValueKind::Atom) return std::string();
  std::string_view text = value->text.view();
  return text.substr(0, 1) == "/" ? std::string(text) : std::string();
}

}  // namespace

RoleMapMerge::RoleMapMerge() = default;
RoleMapMerge::~RoleMapMerge() = default;

std::string RoleMapMerge::UniqueName(const std::string& name, const PdfValue* own) const {
  for (int n = 2;; ++n) {
    std::string candidate = name + "_" + std::to_string(n);
    const char* key = candidate.c_str();
    const bool taken = (m_roleMap && m_roleMap->Get(key)) || (m_classMap && m_classMap->Get(key)) ||
                       (own && own->Get(key)) || m_used.count(candidate) > 0;
    if (!taken) return candidate;
  }
}

void RoleMapMerge::RecordUse(const std::string& type) {
  if (m_used.size() < kMaxUsedTypes)
    m_used.insert(type);
  else if (!m_used.count(type))
    m_usedOverflow = true;
}

void RoleMapMerge::BeginInput(const PdfValue* roleMap, const PdfValue* classMap,
                              StructureCopier& copier) {
  m_types.clear();
  m_classes.clear();
  m_ownTypes.clear();
  if (roleMap && roleMap->IsDictionary()) {
    for (int i = 0; i < roleMap->dict->entryCount(); ++i) {
      const char* key = nullptr;
      if (roleMap->dict->EntryAt(i, &key) && key) m_ownTypes.insert(key);
    }
    if (!m_roleMap) m_roleMap = PdfValue::MakeDictionary();
    for (int i = 0; i < roleMap->dict->entryCount(); ++i) {
      const char* key = nullptr;
      const PdfValue* value = roleMap->dict->EntryAt(i, &key);
      if (!value || !key) continue;
      const std::string type = key;
      const std::string role = NameOf(value);
      const PdfValue* earlier = m_roleMap->Get(key);
      bool apart = false;
      if (earlier)
        apart = role.empty() || NameOf(earlier) != role;
      else
        // A type an earlier input used as it is would take this role; one
        // mapped to itself changes nothing.
        apart = role != type && (m_used.count(type) > 0 || m_usedOverflow);
      if (earlier && !apart) continue;
      std::string name = apart ? UniqueName(type, roleMap) : type;
      if (apart) m_types.emplace(type, name);
      m_roleMap->SetEntry(name.c_str(), copier.CopyValue(*value));
    }
  }
  if (classMap && classMap->IsDictionary() && m_classMap) {
    for (int i = 0; i < classMap->dict->entryCount(); ++i) {
      const char* key = nullptr;
      const PdfValue* value = classMap->dict->EntryAt(i, &key);
      // Attribute objects of two files cannot be told equal cheaply: a
      // class an earlier input defined is kept apart.
      if (value && key && m_classMap->Get(key)) m_classes.emplace(key, UniqueName(key, classMap));
    }
  }
}

void RoleMapMerge::EndInput(const PdfValue* classMap, StructureCopier& copier) {
  if (!classMap || !classMap->IsDictionary()) return;
  if (!m_classMap) m_classMap = PdfValue::MakeDictionary();
  for (int i = 0; i < classMap->dict->entryCount(); ++i) {
    const char* key = nullptr;
    const PdfValue* value = classMap->dict->EntryAt(i, &key);
    if (!value || !key) continue;
    auto it = m_classes.find(key);
    const std::string name = it != m_classes.end() ? it->second : std::string(key);
    if (!m_classMap->Get(name.c_str()))
      m_classMap->SetEntry(name.c_str(), copier.CopyValue(*value));
  }
}

const std::string* RoleMapMerge::UnmappedHere(const std::string& type) {
  if (!m_roleMap || m_ownTypes.count(type)) return nullptr;
  // A type an earlier input mapped to itself means what it says.
  const PdfValue* earlier = m_roleMap->Get(type.c_str());
  if (!earlier || NameOf(earlier) == type) return nullptr;
  std::string name = UniqueName(type, nullptr);
  // Readers stop at a standard type: the new name means the type itself.
  if (IsStandardType(type))
    m_roleMap->SetEntry(name.c_str(), PdfValue::MakeName(type.c_str()));
  else
    RecordUse(name);
  return &m_types.emplace(type, std::move(name)).first->second;
}

void RoleMapMerge::Rewrite(PdfValue& element) {
  if (PdfValue* type = element.Get("/S")) {
    const std::string name = NameOf(type);
    if (!name.empty()) {
      auto it = m_types.find(name);
      const std::string* renamed = it != m_types.end() ? &it->second : UnmappedHere(name);
      if (renamed)
        element.SetEntry("/S", PdfValue::MakeName(renamed->c_str()));
      else
        RecordUse(name);
    }
  }
  if (m_classes.empty()) return;
  PdfValue* classes = element.Get("/C");
  if (!classes) return;
  auto renamed = [this](PdfValue& value) {
    auto it = m_classes.find(NameOf(&value));
    if (it != m_classes.end()) value.text = DynString(it->second.c_str());
  };
  if (classes->kind == ValueKind::Atom) renamed(*classes);
  if (classes->IsArray())
    for (PdfValue* e = classes->FirstElement(); e; e = e->NextSibling()) renamed(*e);
}
