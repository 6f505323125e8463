#include "app/placement_moves.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "app/page_placement.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace {

// Nested point lists deeper than this (an ink list is two deep) are left.
constexpr int kMaxNesting = 4;

std::unique_ptr<PdfValue> Number(double value) {
  // Whole values stay integers, so that a shift by whole points changes
  // nothing else in the text.
  // The range is tested first: a cast of a value beyond int is undefined.
  if (value > -2e9 && value < 2e9 && value == static_cast<double>(static_cast<int>(value)))
    return PdfValue::MakeInteger(static_cast<int>(value));
  return PdfValue::MakeReal(value);
}

std::unique_ptr<PdfValue> Null() {
  return std::make_unique<PdfValue>("null");
}

bool IsNumber(const PdfValue* value) {
  return value &&
         (value->kind == ValueKind::Integer ||
          (value->kind == ValueKind::Atom && !value->text.empty() && value->text[0] != '/' &&
           !(value->text == "null") && !(value->text == "true") && !(value->text == "false")));
}

void SetNumber(PdfValue& element, double value) {
  std::unique_ptr<PdfValue> n = Number(value);
  element.kind = n->kind;
  element.number = n->number;
  element.text = n->text;
}

// source.Resolve(value), and in `writable` whether a change made to the
// result still reaches the output: an object written already can no longer
// change.
PdfValue* Resolved(PDFInput& source, PdfValue* value, bool& writable) {
  writable = !value || value->kind != ValueKind::Reference || source.CanCopy(value->number);
  return source.Resolve(value);
}

// Moves the pairs of numbers of a flat array, or of arrays nested in it.
void MovePoints(PDFInput& source, PdfValue* points, const Placement& placement, int nesting) {
  bool writable = true;
  points = Resolved(source, points, writable);
  if (!points || !points->IsArray() || !writable || nesting > kMaxNesting) return;
  PdfValue* e = points->FirstElement();
  while (e) {
    if (e->IsArray() || e->kind == ValueKind::Reference) {
      MovePoints(source, e, placement, nesting + 1);
      e = e->NextSibling();
      continue;
    }
    PdfValue* y = e->NextSibling();
    if (!IsNumber(e) || !IsNumber(y)) return;
    double x2 = 0, y2 = 0;
    placement.Apply(e->AsReal(), y->AsReal(), x2, y2);
    SetNumber(*e, x2);
    SetNumber(*y, y2);
    e = y->NextSibling();
  }
}

// The area the placement gives a rectangle: the bounds of its moved corners.
void MoveRect(const Placement& placement, double r[4]) {
  double xs[4], ys[4];
  placement.Apply(r[0], r[1], xs[0], ys[0]);
  placement.Apply(r[2], r[1], xs[1], ys[1]);
  placement.Apply(r[0], r[3], xs[2], ys[2]);
  placement.Apply(r[2], r[3], xs[3], ys[3]);
  r[0] = *std::min_element(xs, xs + 4);
  r[1] = *std::min_element(ys, ys + 4);
  r[2] = *std::max_element(xs, xs + 4);
  r[3] = *std::max_element(ys, ys + 4);
}

void MoveRectValue(PDFInput& source, PdfValue* rect, const Placement& placement) {
  bool writable = true;
  rect = Resolved(source, rect, writable);
  if (!rect || !rect->IsArray() || !writable) return;
  PdfValue* e[4];
  double r[4];
  PdfValue* element = rect->FirstElement();
  for (int i = 0; i < 4; ++i) {
    if (!IsNumber(element)) return;
    e[i] = element;
    r[i] = element->AsReal();
    element = element->NextSibling();
  }
  MoveRect(placement, r);
  for (int i = 0; i < 4; ++i) SetNumber(*e[i], r[i]);
}

// An appearance is fitted to the annotation's area without turning: turned
// with the page, its matrix takes the placement's turn. `inStates`: form is
// an entry of a dictionary of appearance states, whose entries are streams;
// a dictionary there (one that lists itself, say) is not followed.
void TurnAppearance(PDFInput& source, PdfValue* form, const Placement& placement,
                    bool inStates = false) {
  bool writable = true;
  form = Resolved(source, form, writable);
  if (!form || !writable || !form->IsDictionary()) return;
  if (!form->HasStream() && !form->Get(kLength)) {
    if (inStates) return;
    for (int i = 0; i < form->dict->entryCount(); ++i)
      if (PdfValue* state = form->dict->EntryAt(i); state && state->kind == ValueKind::Reference)
        TurnAppearance(source, state, placement, true);
    return;
  }
  double m[6] = {1, 0, 0, 1, 0, 0};
  if (PdfValue* matrix = source.Resolve(form->Get("/Matrix"));
      matrix && matrix->IsArray() && matrix->ElementCount() == 6) {
    int i = 0;
    for (PdfValue* e = matrix->FirstElement(); e && i < 6; e = e->NextSibling(), ++i)
      m[i] = e->AsReal();
  }
  const double* t = placement.m;
  const double turned[6] = {m[0] * t[0] + m[1] * t[2], m[0] * t[1] + m[1] * t[3],
                            m[2] * t[0] + m[3] * t[2], m[2] * t[1] + m[3] * t[3],
                            m[4] * t[0] + m[5] * t[2], m[4] * t[1] + m[5] * t[3]};
  std::unique_ptr<PdfValue> array = PdfValue::MakeArray();
  for (double v : turned) array->AppendElement(Number(v));
  form->SetEntry("/Matrix", std::move(array));
}

}  // namespace

void MoveAnnotation(PDFInput& source, PdfValue& annotation, const Placement& placement) {
  if (!annotation.IsDictionary()) return;
  MoveRectValue(source, annotation.Get("/Rect"), placement);
  for (const char* key : {"/QuadPoints", "/Vertices", "/L", "/InkList", "/CL"})
    MovePoints(source, annotation.Get(key), placement, 0);
  if (!placement.Turns()) return;
  PdfValue* appearances = source.Resolve(annotation.Get("/AP"));
  if (!appearances || !appearances->IsDictionary()) return;
  for (const char* key : {"/N", "/R", "/D"})
    TurnAppearance(source, appearances->Get(key), placement);
}

bool MoveDestination(PdfValue& destination, const Placement& placement) {
  if (!destination.IsArray()) return false;
  PdfValue* page = destination.FirstElement();
  PdfValue* view = page ? page->NextSibling() : nullptr;
  if (!view || view->kind != ValueKind::Atom || view->text.empty() || view->text[0] != '/')
    return false;
  std::string_view name = view->text.view();
  std::unique_ptr<PdfValue> moved = std::make_unique<PdfValue>("/XYZ");
  PdfValue* operand = view->NextSibling();
  auto next = [&]() {
    PdfValue* current = operand;
    if (operand) operand = operand->NextSibling();
    return current;
  };
  auto append = [&](std::unique_ptr<PdfValue> value) {
    PdfValue* tail = moved.get();
    while (tail->NextSibling()) tail = tail->NextSibling();
    tail->SetNextSibling(std::move(value));
  };
  const float* half = placement.half;
  if (name == "/FitR") {
    double r[4];
    for (double& v : r) {
      PdfValue* e = next();
      if (!IsNumber(e)) return false;
      v = e->AsReal();
    }
    MoveRect(placement, r);
    moved = std::make_unique<PdfValue>("/FitR");
    for (double v : r) append(Number(v));
  } else if (name == "/Fit" || name == "/FitB") {
    // The whole page would show both halves: the half is shown instead.
    moved = std::make_unique<PdfValue>("/FitR");
    for (int i = 0; i < 4; ++i) append(Number(half[i]));
  } else if (name == "/XYZ" || name == "/FitH" || name == "/FitBH" || name == "/FitV" ||
             name == "/FitBV") {
    // A point view: what the view names of the point (the left, the top or
    // both) is moved; a coordinate it leaves unchanged stays so, except
    // that the view starts at the half's left edge.
    const bool xyz = name == "/XYZ";
    const bool horizontal = name == "/FitH" || name == "/FitBH";
    PdfValue* left = xyz || !horizontal ? next() : nullptr;
    PdfValue* top = xyz || horizontal ? next() : nullptr;
    PdfValue* zoom = xyz ? next() : nullptr;
    const bool hasLeft = IsNumber(left), hasTop = IsNumber(top);
    const double x = hasLeft ? left->AsReal() : 0, y = hasTop ? top->AsReal() : 0;
    double movedX = 0, movedY = 0;
    placement.Apply(x, y, movedX, movedY);
    // Which of the two the new left and top come from.
    const bool swapped = placement.m[0] == 0;
    const bool knowX = swapped ? hasTop : hasLeft;
    const bool knowY = swapped ? hasLeft : hasTop;
    append(knowX ? Number(movedX) : Number(half[0]));
    append(knowY ? Number(movedY) : Null());
    append(zoom && IsNumber(zoom) ? zoom->Clone() : Null());
  } else {
    return false;
  }
  destination.SetFirstElement(
      page->kind == ValueKind::Reference ? PdfValue::MakeReference(page->number) : page->Clone());
  destination.FirstElement()->SetNextSibling(std::move(moved));
  destination.number = 0;
  for (PdfValue* e = destination.FirstElement(); e; e = e->NextSibling()) ++destination.number;
  return true;
}
