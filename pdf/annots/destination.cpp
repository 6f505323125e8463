/*
 * Reads a PDF destination into a page and a view. Parse first brings the value down to its array,
 * then takes the page element and walks its siblings for the view name and operands. A string
 * makes a detour through SearchDestTree, and what that finds is followed in the same way.
 * ParseViewBox stands apart: it starts at a view name its caller has already located, and prints a
 * diagnostic when it gives up.
 */
#include "pdf/annots/destination.h"

#include <memory>
#include <vector>

#include "base/diag.h"
#include "base/number_format.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/sorted_tree_reader.h"

namespace {

// An Integer gives its value, an Atom its text read as a real, anything
// else (or a missing operand) 0.
float Operand(const PdfValue* v) {
  if (!v) return 0.0f;
  if (v->kind == ValueKind::Integer) return static_cast<float>(v->number);
  if (v->kind == ValueKind::Atom) return static_cast<float>(ParseReal(v->text.data()));
  return 0.0f;
}

float XyzOperand(const PdfValue* v) {
  // A null operand arrives as the Atom "null". A missing one is not the same: it falls through to
  // Operand and reads as 0, so "/XYZ 10 null" gives left 10, top kUnchanged and zoom 0.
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

  PdfValue* Follow(PdfValue* value) {
    value = Direct(value);
    if (value && value->IsDictionary()) {
      // Only one /D is taken; a dictionary found behind it is handed back as it is.
      if (PdfValue* d = value->Get("/D")) value = Direct(d);
    }
    return value;
  }

 private:
  PdfValue* Direct(PdfValue* value) {
    if (!value || value->kind != ValueKind::Reference) return value;
    if (!m_document) return nullptr;
    m_read.push_back(m_document->Get(value, Hold::Transient));
    return m_read.back().get();
  }

  PDFInput* m_document;
  std::vector<ValueHandle> m_read;
};

void ReportViewError() {
  DiagPrintf("could not parse annotation's link destination\n");
}

}  // namespace

PdfValue* SearchDestTree(std::string_view nameText, PDFInput* document, int node) {
  if (!document) return nullptr;
  // Still 0 after this means that the document has no destination tree.
  if (node == 0) node = document->namesDestsNum;
  if (node <= 0) return nullptr;
  DynString name;
  DecodeString(nameText.data(), static_cast<int>(nameText.size()), name);
  // The tree's nodes are kept, so what is found outlives the search.
  SortedTreeReader tree(*document, SortedTreeReader::Kind::Names, Hold::Keep);
  PdfValue* found = nullptr;
  tree.Find(node, name.view(), [&](PdfValue&, PdfValue& value) {
    if (value.kind != ValueKind::Reference) {
      found = &value;
      return false;
    }
    // A referenced dictionary is opened to its /D here, while a direct one was returned whole
    // above and is left to the caller's Follow.
    PdfValue* target = document->Resolve(&value);
    found = target && target->IsDictionary() ? document->Resolve(target->Get("/D")) : target;
    return false;
  });
  return found;
}

bool Destination::Parse(PdfValue* value, PDFInput* document, bool allowNamed, bool remotePages) {
  // Must live until the last operand is read, since the value, the page element and its siblings
  // may point into objects whose handles it holds.
  DestinationValue found(document);
  value = found.Follow(value);
  if (value && value->kind == ValueKind::String) {
    if (!allowNamed) return false;
    // The name may lead to a dictionary or a reference, so the result is followed again. A name
    // that is not found gives null and fails at the page element check.
    value = found.Follow(SearchDestTree(value->text.view(), document, 0));
  }
  PdfValue* pageElement = value ? value->FirstElement() : nullptr;
  if (!pageElement) return false;

  if (pageElement->kind == ValueKind::Integer) {
    page = pageElement->number;
  } else if (pageElement->kind == ValueKind::Reference && document) {
    if (remotePages) {
      // The page number of another file may itself be stored behind a reference.
      ValueHandle number = document->Get(pageElement, Hold::Transient);
      if (number && (number->kind == ValueKind::Integer || number->kind == ValueKind::Atom))
        page = number->AsInt();
    } else {
      page = document->PageIndexOf(pageElement->number);
    }
  }

  const PdfValue* viewName = pageElement->NextSibling();
  if (!viewName || viewName->kind != ValueKind::Atom) return false;
  // Each step is guarded, so a short array leaves the remaining operands null and they read as 0:
  // "/FitR 10 20" gives left 10, bottom 20, right 0 and top 0.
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
    // The box is filled as the operands are met, so a failure at the third leaves the first two in
    // it; callers have to go by the return value.
    for (int i = 0; i < 4; ++i) {
      if (!next) {
        ReportViewError();
        return false;
      }
      box.b[i] = Operand(next);
      next = next->NextSibling();
    }
    return true;
  }
  if (name == "/XYZ") {
    // A first operand other than null leaves the box as the caller zeroed it, which again means
    // the whole page.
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
