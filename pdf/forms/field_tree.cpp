#include "pdf/forms/field_tree.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace {

bool IsDelimiter(unsigned char c) {
  switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
      return true;
    default:
      return c <= ' ';
  }
}

enum class Kids { kNone, kSome, kUnknown };

// Whether the object's own text holds a /Kids key, told from its bytes
// without parsing it: most objects of a form are widgets, which have none.
// Unknown whenever the text cannot be looked at as it stands in the file
// (in an object stream, encrypted, already read).
Kids KidsInText(PDFInput& source, int number) {
  if (source.reader.decryptor || source.Cached(number) || !source.reader.SeekObject(number))
    return Kids::kUnknown;
  int64_t available = 0;
  const unsigned char* p = source.InputView(&available);
  if (!p || available <= 0) return Kids::kUnknown;
  const unsigned char* end = p + available;
  // The view must start at this object's header, "N G obj".
  int n = 0;
  const unsigned char* q = p;
  while (q < end && *q >= '0' && *q <= '9' && n < 100000000) n = n * 10 + (*q++ - '0');
  if (n != number || q == p) return Kids::kUnknown;
  while (q < end && *q <= ' ') ++q;
  while (q < end && *q >= '0' && *q <= '9') ++q;
  while (q < end && *q <= ' ') ++q;
  if (end - q < 3 || std::memcmp(q, "obj", 3) != 0) return Kids::kUnknown;
  q += 3;
  auto at = [&](std::string_view word) {
    size_t length = word.size();
    return static_cast<size_t>(end - q) >= length && std::memcmp(q, word.data(), length) == 0 &&
           (static_cast<size_t>(end - q) == length || IsDelimiter(q[length]));
  };
  while (q < end) {
    unsigned char c = *q;
    if (c == '(') {
      // A literal string may hold any text; its parentheses balance.
      int depth = 0;
      for (; q < end; ++q) {
        if (*q == '\\') {
          ++q;
        } else if (*q == '(') {
          ++depth;
        } else if (*q == ')' && --depth == 0) {
          break;
        }
      }
      if (q < end) ++q;
    } else if (c == '%') {
      while (q < end && *q != '\n' && *q != '\r') ++q;
    } else if (c == '/') {
      const unsigned char* name = ++q;
      while (q < end && !IsDelimiter(*q)) ++q;
      if (q - name == 4 && std::memcmp(name, "Kids", 4) == 0) return Kids::kSome;
    } else if (c == 'e' && at("endobj")) {
      return Kids::kNone;
    } else if (c == 's' && at("stream")) {
      return Kids::kNone;
    } else {
      ++q;
    }
  }
  return Kids::kUnknown;
}

// A dictionary given in place is taken for a field when it says what a
// field or a widget says; an empty or foreign one is no field.
bool LooksLikeField(const PdfValue& dict) {
  if (!dict.IsDictionary()) return false;
  const PdfValue* subtype = dict.Get("/Subtype");
  return dict.Get("/T") || dict.Get("/FT") || dict.Get(kKids) ||
         (subtype && subtype->IsName("/Widget"));
}

bool HasDirectDict(const PdfValue* kids) {
  if (!kids || !kids->IsArray()) return false;
  for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
    if (LooksLikeField(*kid)) return true;
  return false;
}

// Pushes the references of a /Kids (or /Fields) array in reverse, so that
// the first kid is taken first. A field given in place becomes an object
// of the input first, and the array refers to it: only an object can be
// named by its kids' /Parent, and the copy writes it like any other field.
// What is neither is no field.
void PushKids(PDFInput& source, PdfValue* kids, int parent,
              std::vector<std::pair<int, int>>& stack) {
  if (!kids || !kids->IsArray()) return;
  size_t mark = stack.size();
  for (PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling()) {
    if (LooksLikeField(*kid)) {
      std::unique_ptr<PdfValue> field = PdfValue::MakeDictionary();
      field->dict = std::move(kid->dict);
      PdfObject* object = source.NewProgramObject(std::move(field));
      kid->kind = ValueKind::Reference;
      kid->number = object->objNum;
    }
    if (kid->kind == ValueKind::Reference && kid->number > 0)
      stack.emplace_back(kid->number, parent);
  }
  std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
}

}  // namespace

void FieldTree::Clear() {
  std::vector<Node>().swap(m_nodes);
  m_index.clear();
  m_da.reset();
  m_q.reset();
}

const FieldTree::Node* FieldTree::Find(int number) const {
  auto it = m_index.find(number);
  return it == m_index.end() ? nullptr : &m_nodes[it->second];
}

void FieldTree::Read(PDFInput& source) {
  Clear();
  ValueHandle form = source.catalog ? source.Get(source.catalog->Get("/AcroForm"), Hold::Transient)
                                    : ValueHandle();
  if (!form.IsDictionary()) return;
  for (auto [key, slot] : {std::pair{"/DA", &m_da}, std::pair{"/Q", &m_q}}) {
    if (ValueHandle value = source.Get(form->Get(key), Hold::Transient);
        value && value->kind != ValueKind::Reference)
      *slot = value->Clone();
  }
  ValueHandle fields = source.Get(form->Get("/Fields"), Hold::Transient);
  std::vector<std::pair<int, int>> stack;
  PushKids(source, fields.get(), 0, stack);
  // A /Fields that gives one field instead of listing it lists that field.
  if (fields && LooksLikeField(*fields)) {
    const PdfValue* entry = form->Get("/Fields");
    if (entry->kind == ValueKind::Reference)
      stack.emplace_back(entry->number, 0);
    else
      stack.emplace_back(source.NewProgramObject(fields->Clone())->objNum, 0);
  }
  while (!stack.empty()) {
    auto [number, parent] = stack.back();
    stack.pop_back();
    // A field listed twice (or a loop in the tree) is taken where it was
    // met first.
    if (m_index.count(number)) continue;
    const Kids kids = KidsInText(source, number);
    if (kids == Kids::kNone) {
      m_index.emplace(number, m_nodes.size());
      m_nodes.push_back(Node{number, parent, false});
      continue;
    }
    // A field with kids is kept in the source's cache, where the copy
    // finds it again: they are few beside the widgets. What could be a
    // widget is read and let go.
    ValueHandle node = kids == Kids::kSome ? source.Get(number, Hold::Keep) : ValueHandle();
    if (!node) node = source.Get(number, Hold::Transient);
    if (!node.IsDictionary()) continue;
    ValueHandle array = source.Get(node->Get(kKids), Hold::Transient);
    // The kids given in place are made objects in the arrays that the copy
    // reads, the kept ones.
    if (HasDirectDict(array.get())) {
      node = source.Get(number, Hold::Keep);
      array = node.IsDictionary() ? source.Get(node->Get(kKids), Hold::Keep) : ValueHandle();
    }
    const bool hasKids = array.IsArray();
    m_index.emplace(number, m_nodes.size());
    m_nodes.push_back(Node{number, parent, hasKids});
    if (hasKids) PushKids(source, array.get(), number, stack);
  }
}

std::unordered_set<int> FieldTree::AnnotsOfPagesNotCopied(PDFInput& source) {
  std::unordered_set<int> annots;
  for (int number : source.Tree().pages()) {
    if (source.PageCopied(number)) continue;
    ValueHandle page = source.Get(number, Hold::Transient);
    if (!page.IsDictionary()) continue;
    ValueHandle list = source.Get(page->Get(kAnnots), Hold::Transient);
    if (!list.IsArray()) continue;
    for (const PdfValue* a = list->FirstElement(); a; a = a->NextSibling())
      if (a->kind == ValueKind::Reference) annots.insert(a->number);
  }
  return annots;
}
