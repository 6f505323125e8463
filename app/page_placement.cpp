#include "app/page_placement.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/page_boxes.h"
#include "pdf/write/pdf_input.h"

namespace {

// A page tree deeper than this is not searched for inherited entries.
constexpr int kMaxAncestors = 256;

// A rectangle with its low corner first; false when the value is not one.
bool ReadRect(PDFInput& source, PdfValue* value, float out[4]) {
  value = source.Resolve(value);
  if (!value || !value->IsArray() || value->ElementCount() < 4) return false;
  float v[4];
  int i = 0;
  for (PdfValue* e = value->FirstElement(); e && i < 4; e = e->NextSibling(), ++i) {
    PdfValue* n = source.Resolve(e);
    v[i] = n ? static_cast<float>(n->AsReal()) : 0.0f;
  }
  out[0] = std::min(v[0], v[2]);
  out[1] = std::min(v[1], v[3]);
  out[2] = std::max(v[0], v[2]);
  out[3] = std::max(v[1], v[3]);
  return true;
}

void AppendNumber(std::string& text, double value) {
  char buffer[32];
  if (!text.empty() && text.back() != '\n') text.push_back(' ');
  text += FormatReal(value, buffer, sizeof buffer);
}

}  // namespace

float PageView::Width() const {
  return rotate % 180 == 0 ? box[2] - box[0] : box[3] - box[1];
}

float PageView::Height() const {
  return rotate % 180 == 0 ? box[3] - box[1] : box[2] - box[0];
}

PageView PageView::Turned(int degrees) const {
  PageView view = *this;
  view.rotate = (rotate + degrees) % 360;
  return view;
}

void PageAttributes::Take(PDFInput& source, const PdfValue& node, bool replace) {
  if (!hasMedia || replace) hasMedia = ReadRect(source, node.Get(kMediaBox), media) || hasMedia;
  if (!hasCrop || replace) hasCrop = ReadRect(source, node.Get("/CropBox"), crop) || hasCrop;
  if (!hasRotate || replace) {
    if (PdfValue* r = source.Resolve(node.Get("/Rotate"))) {
      hasRotate = true;
      rotate = r->kind == ValueKind::Integer ? r->number : 0;
    }
  }
}

PageView PageAttributes::View() const {
  PageView view;
  // A page without a media box shows the common letter size, as viewers do.
  const float letter[4] = {0, 0, 612, 792};
  const float* m = hasMedia ? media : letter;
  std::copy(m, m + 4, view.box);
  if (hasCrop) {
    float c[4] = {std::max(crop[0], m[0]), std::max(crop[1], m[1]), std::min(crop[2], m[2]),
                  std::min(crop[3], m[3])};
    // A crop box outside the media box leaves the media box in force.
    if (c[2] > c[0] && c[3] > c[1]) {
      view.cropped = c[0] != m[0] || c[1] != m[1] || c[2] != m[2] || c[3] != m[3];
      std::copy(c, c + 4, view.box);
    }
  }
  int r = rotate % 360;
  if (r < 0) r += 360;
  view.rotate = r % 90 == 0 ? r : 0;
  return view;
}

PageView ReadPageView(PDFInput& source, PdfObject& page) {
  PageAttributes attributes;
  PdfObject* level = &page;
  for (int depth = 0; level && depth < kMaxAncestors; ++depth) {
    if (level->value && level->value->IsDictionary()) attributes.Take(source, *level->value, false);
    level = ParentOf(source, *level);
  }
  return attributes.View();
}

void Placement::Apply(double x, double y, double& outX, double& outY) const {
  outX = m[0] * x + m[2] * y + m[4];
  outY = m[1] * x + m[3] * y + m[5];
}

std::string Placement::Setup() const {
  std::string text;
  for (double v : m) AppendNumber(text, v);
  text += " cm";
  AppendNumber(text, clip[0]);
  AppendNumber(text, clip[1]);
  AppendNumber(text, static_cast<double>(clip[2]) - clip[0]);
  AppendNumber(text, static_cast<double>(clip[3]) - clip[1]);
  text += " re W n";
  return text;
}

namespace {

// The placement of a page whose displayed lower-left corner goes to x.
Placement Place(const PageView& view, float x, float height) {
  Placement p;
  const double x0 = view.box[0], y0 = view.box[1], x1 = view.box[2], y1 = view.box[3];
  // Each row maps the visible area onto [0, width] x [0, height] as the
  // rotation (clockwise, as displayed) turns it.
  switch (view.rotate) {
    case 90:
      p = Placement{{0, -1, 1, 0, -y0, x1}};
      break;
    case 180:
      p = Placement{{-1, 0, 0, -1, x1, y1}};
      break;
    case 270:
      p = Placement{{0, 1, -1, 0, y1, -x0}};
      break;
    default:
      p = Placement{{1, 0, 0, 1, -x0, -y0}};
      break;
  }
  p.m[4] += x;
  std::copy(view.box, view.box + 4, p.clip);
  p.half[0] = x;
  p.half[1] = 0;
  p.half[2] = x + view.Width();
  p.half[3] = view.Height();
  p.plain = view.rotate == 0 && !view.cropped && x0 == 0 && y0 == 0 && view.Height() == height;
  return p;
}

// A width cut to whole points, also where no int holds it (a damaged box).
float WholePoints(float width) {
  const float whole = std::trunc(width);
  return whole == 0 ? 0.0f : whole;
}

}  // namespace

TwoUpLayout LayOut(const PageView& left, const PageView& right) {
  TwoUpLayout layout;
  layout.width = left.Width() + right.Width();
  layout.height = std::max(left.Height(), right.Height());
  layout.left = Place(left, 0, layout.height);
  layout.right = Place(right, left.Width(), layout.height);
  if (layout.left.plain && layout.right.plain) {
    // Two pages shown whole are placed in whole points, as they always
    // were: the second at the first's width cut to a whole number, the
    // page widened by the second's width cut likewise.
    const float shift = WholePoints(left.Width());
    layout.right = Place(right, shift, layout.height);
    layout.width = left.Width() + WholePoints(right.Width());
  }
  return layout;
}
