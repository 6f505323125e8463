/*
 * Turns a destination value into a page and a view. Destination::Parse follows references and /D
 * entries to the destination array, and sends a string through SearchDestTree, which walks the
 * name tree by object number. The array's first element then sets the page, and the name after it
 * picks which coordinates are read. ParseViewBox is a separate, narrower reader that starts at the
 * view name and fills only a ViewBox.
 */
#include "pdf/annots/destination.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "base/diag.h"
#include "base/number_format.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace {

// Real name trees are a few levels deep; the bound keeps a hostile tree from
// exhausting the stack.
constexpr int kMaxTreeDepth = 64;

// An Integer gives its value, an Atom its text read as a real, anything
// else (or a missing operand) 0.
float Operand(const PdfValue* v) {
  if (!v) return 0.0f;
  if (v->kind == ValueKind::Integer) return static_cast<float>(v->number);
  if (v->kind == ValueKind::Atom) return static_cast<float>(ParseReal(v->text.data()));
  return 0.0f;
}

// Keeps a written null apart from a missing operand: null gives kUnchanged, while a missing one
// falls through to Operand and gives 0.
float XyzOperand(const PdfValue* v) {
  if (v && v->kind == ValueKind::Atom && v->text == "null") return Destination::kUnchanged;
  return Operand(v);
}

// Follows a destination value to its array: through a reference, and from
// a dictionary to its /D, through a reference again. Objects read on the way
// that the holder cache does not have are kept here while the destination
// is read.
class DestinationValue {
 public:
  explicit DestinationValue(PDFInput* document) : m_document(document) {}

  // At most one /D is taken, so a chain such as reference, dictionary, reference, array ends at
  // the array. A dictionary without /D is returned as it is.
  PdfValue* Follow(PdfValue* value) {
    value = Direct(value);
    if (value && value->IsDictionary()) {
      if (PdfValue* d = value->Get("/D")) value = Direct(d);
    }
    return value;
  }

 private:
  PdfValue* Direct(PdfValue* value) {
    if (!value || value->kind != ValueKind::Reference) return value;
    if (!m_document) return nullptr;
    // Each read gets a slot of its own, so an object read earlier stays alive while values inside
    // it are still in use. Returned pointers may therefore depend on this DestinationValue.
    m_read.emplace_back();
    return m_document->CachedOrRead(value->number, m_read.back());
  }

  PDFInput* m_document;
  std::vector<std::unique_ptr<PdfObject>> m_read;
};

// Depth-first search for one name. m_visited is never cleared, so each search needs a new object,
// and m_name is only a view, so the caller's text must outlive it.
class DestTreeSearch {
 public:
  DestTreeSearch(std::string_view name, PDFInput& document) : m_name(name), m_document(document) {}

  PdfValue* Node(int number, int depth) {
    if (depth > kMaxTreeDepth || !m_visited.insert(number).second) return nullptr;
    PdfObject* held = m_document.Fetch(number);
    PdfValue* node = held ? held->value.get() : nullptr;
    if (!node || !node->IsDictionary()) return nullptr;

    // Limits let a whole subtree be skipped: "(Intro)" sorts after an upper limit of "(Fig9)", so
    // that node is left at once. A node whose /Limits resolve to null is searched without this
    // test.
    if (PdfValue* limits = m_document.Resolve(node->Get("/Limits"))) {
      // Keys and limits may be string objects of their own.
      PdfValue* low = limits->FirstElement();
      // Taken before `low` is resolved: a resolved reference leads to a value outside this array,
      // whose sibling would not be the upper limit.
      PdfValue* high = low ? low->NextSibling() : nullptr;
      low = m_document.Resolve(low);
      high = m_document.Resolve(high);
      std::string_view lowText = low ? low->text.view() : std::string_view();
      std::string_view highText = high ? high->text.view() : std::string_view();
      // string_view compares as unsigned bytes.
      if (m_name.compare(lowText) < 0 || m_name.compare(highText) > 0) return nullptr;
    }

    // A node with /Kids is treated as an inner node; its /Names are not looked at even when no kid
    // has the name.
    if (PdfValue* kids = node->Get(kKids)) {
      kids = m_document.Resolve(kids);
      for (PdfValue* kid = kids ? kids->FirstElement() : nullptr; kid; kid = kid->NextSibling()) {
        // Node works by object number, which the visited set also relies on, so a kid that is not
        // a reference cannot be followed.
        if (kid->kind != ValueKind::Reference) continue;
        if (PdfValue* hit = Node(kid->number, depth + 1)) return hit;
      }
      return nullptr;
    }

    PdfValue* names = m_document.Resolve(node->Get("/Names"));
    if (!names || !names->IsArray()) return nullptr;
    for (PdfValue* key = names->FirstElement(); key; key = key->NextSibling()->NextSibling()) {
      PdfValue* value = key->NextSibling();
      // Keys and values alternate. A last key without a value ends the search here, which also
      // keeps the double step in the loop header from going through a null sibling.
      if (!value) return nullptr;
      const PdfValue* text = m_document.Resolve(key);
      if (!text || text->kind != ValueKind::String || text->text.view() != m_name) continue;
      // A direct value is handed back unchanged, even a dictionary; Parse passes the result
      // through Follow, which takes its /D.
      if (value->kind != ValueKind::Reference) return value;
      PdfValue* target = m_document.Resolve(value);
      if (target && target->IsDictionary()) return m_document.Resolve(target->Get("/D"));
      return target;
    }
    return nullptr;
  }

 private:
  std::string_view m_name;
  PDFInput& m_document;
  // A node met twice means the tree loops or shares subtrees; neither can
  // hold a name not already searched.
  std::unordered_set<int> m_visited;
};

void ReportViewError() {
  DiagPrintf("could not parse annotation's link destination\n");
}

}  // namespace

PdfValue* SearchDestTree(std::string_view nameText, PDFInput* document, int node) {
  if (!document) return nullptr;
  if (node == 0) node = document->namesDestsNum;
  if (node <= 0) return nullptr;
  DestTreeSearch search(nameText, *document);
  return search.Node(node, 0);
}

bool Destination::Parse(PdfValue* value, PDFInput* document, bool allowNamed, bool remotePages) {
  DestinationValue found(document);
  value = found.Follow(value);
  // The name is looked up once, and the result goes through Follow again because it may be a
  // dictionary or a reference. A null result fails at the element check below.
  if (value && value->kind == ValueKind::String) {
    if (!allowNamed) return false;
    value = found.Follow(SearchDestTree(value->text.view(), document, 0));
  }
  PdfValue* pageElement = value ? value->FirstElement() : nullptr;
  if (!pageElement) return false;

  // An integer is taken as the page whether the destination is local or remote. An element of
  // another kind, or a reference without a document, leaves `page` as it was.
  if (pageElement->kind == ValueKind::Integer) {
    page = pageElement->number;
  } else if (pageElement->kind == ValueKind::Reference && document) {
    if (remotePages) {
      // The holder only has to live until AsInt has copied the number out.
      std::unique_ptr<PdfObject> pageHolder;
      const PdfValue* number = document->CachedOrRead(pageElement->number, pageHolder);
      if (number && (number->kind == ValueKind::Integer || number->kind == ValueKind::Atom))
        page = number->AsInt();
    } else {
      page = document->PageIndexOf(pageElement->number);
    }
  }

  const PdfValue* viewName = pageElement->NextSibling();
  if (!viewName || viewName->kind != ValueKind::Atom) return false;
  // Missing operands become null pointers, which the operand readers turn into 0, so a short array
  // still parses. For [3 /XYZ 72 null] the page is 3, left is 72, top is kUnchanged and zoom is 0.
  const PdfValue* a = viewName->NextSibling();
  const PdfValue* b = a ? a->NextSibling() : nullptr;
  const PdfValue* c = b ? b->NextSibling() : nullptr;
  const PdfValue* d = c ? c->NextSibling() : nullptr;
  const DynString& name = viewName->text;
  if (name == "/XYZ") {
    view = kXYZ;
    left = XyzOperand(a);
    top = XyzOperand(b);
    zoom = XyzOperand(c);
  } else if (name == "/Fit") {
    view = kFit;
  } else if (name == "/FitH") {
    view = kFitH;
    top = Operand(a);
  } else if (name == "/FitV") {
    view = kFitV;
    left = Operand(a);
  } else if (name == "/FitR") {
    view = kFitR;
    // The operand order is left, bottom, right, top, not the order of the fields: /FitR 10 20 300
    // 400 gives bottom 20 and top 400.
    left = Operand(a);
    bottom = Operand(b);
    right = Operand(c);
    top = Operand(d);
  } else if (name == "/FitB") {
    view = kFitB;
  } else if (name == "/FitBH") {
    view = kFitBH;
    top = Operand(a);
  } else if (name == "/FitBV") {
    view = kFitBV;
    left = Operand(a);
  } else {
    return false;
  }
  return true;
}

bool ParseViewBox(const PdfValue* viewElement, ViewBox& box) {
  if (!viewElement) {
    ReportViewError();
    return false;
  }
  const DynString& name = viewElement->text;
  const PdfValue* next = viewElement->NextSibling();
  if (name == "/FitR") {
    for (int i = 0; i < 4; ++i) {
      if (!next) {
        ReportViewError();
        return false;
      }
      // Slots are filled as operands are found, so when a later one is missing the box already
      // holds the earlier ones although the result is false.
      box.b[i] = Operand(next);
      next = next->NextSibling();
    }
    return true;
  }
  if (name == "/XYZ") {
    // With a first operand other than null the box is not touched, so the result relies on the
    // caller having zeroed it.
    if (next && next->text == "null") box = ViewBox();
    return true;
  }
  if (name == "/FitH") {
    if (next && next->kind == ValueKind::Integer) {
      box = ViewBox();
      box.b[1] = static_cast<float>(next->number);
      return true;
    }
    ReportViewError();
    return false;
  }
  if (name == "/Fit") {
    box = ViewBox();
    return true;
  }
  ReportViewError();
  return false;
}
