/*
 * Moves form widgets from a page's annotations into its content. FlattenPage splits /Annots into
 * entries to keep and widgets, and Place reduces each visible widget to a form number, matrix text
 * and layer, with AppearanceOf choosing the form. Draw runs once per page on the collected list:
 * it enters the forms in resources that OwnResources has copied for the page, then adds one stream
 * before the page's content and one after it. Handles are let go before the values they may point
 * into are replaced.
 */
#include "pdf/annots/widget_flattener.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "pdf/annots/appearance_placement.h"
#include "pdf/read/pdf_object.h"
#include "pdf/read/value_handle.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/page_boxes.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "pdf/write/stream_buffer.h"

namespace {

// Annotation flags (/F) that keep a widget from the screen.
constexpr int kHidden = 1 << 1;
// Unlike its neighbours this flag hides nothing; it makes Place turn the placement back with
// KeepUpright.
constexpr int kNoRotate = 1 << 4;
constexpr int kNoView = 1 << 5;
// A page tree deeper than this is not searched for inherited resources.
constexpr int kMaxAncestors = 256;

bool IsNumber(const PdfValue* value) {
  if (!value) return false;
  if (value->kind == ValueKind::Integer) return true;
  // Names and keywords are Atoms too, so the first character decides: "-.5" passes, while "/Off",
  // "true" and "null" do not.
  if (value->kind != ValueKind::Atom || value->text.empty()) return false;
  const char c = value->text[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// The numbers of an array of exactly `size` numbers, each given directly or
// by reference; none otherwise.
template <size_t N>
std::optional<std::array<double, N>> Numbers(PDFInput& source, const PdfValue* value) {
  ValueHandle array = source.Get(value, Hold::Transient);
  if (!array.IsArray() || array->ElementCount() != static_cast<int>(N)) return std::nullopt;
  std::array<double, N> numbers{};
  size_t i = 0;
  for (PdfValue* e = array->FirstElement(); e && i < N; e = e->NextSibling(), ++i) {
    ValueHandle number = source.Get(e, Hold::Transient);
    if (!IsNumber(number.get())) return std::nullopt;
    numbers[i] = number->AsReal();
    // One infinite or undefined number would spread through the whole placement, so it voids the
    // array.
    if (!std::isfinite(numbers[i])) return std::nullopt;
  }
  return numbers;
}

int IntegerOf(PDFInput& source, const PdfValue* value) {
  ValueHandle number = source.Get(value, Hold::Transient);
  // A missing or non-integer /F therefore counts as no flags set.
  return number && number->kind == ValueKind::Integer ? number->number : 0;
}

bool IsWidget(PDFInput& source, const PdfValue* annot) {
  if (!annot || !annot->IsDictionary()) return false;
  ValueHandle subtype = source.Get(annot->Get("/Subtype"), Hold::Transient);
  return subtype && subtype->IsName("/Widget");
}

// Six decimals keep a placement within a millionth of a point; no exponent,
// which content streams do not read.
std::string Operand(double value) {
  // Without this a tiny negative value would print as "-0.000000" and be trimmed to "-0".
  if (std::fabs(value) < 5e-7) return "0";
  char text[48];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string number(text);
  // The search stops at the decimal point, so zeros of the integer part survive: "12.500000"
  // becomes "12.5", and "100.000000" becomes "100." and then "100".
  number.erase(number.find_last_not_of('0') + 1);
  if (number.back() == '.') number.pop_back();
  return number;
}

std::string MatrixText(const Matrix& m) {
  std::string text;
  // The blank after the last number is needed, because Draw puts "cm" directly behind this text.
  for (double v : m) text += Operand(v) + " ";
  return text;
}

int WriteContent(PdfOutput& output, const std::string& text) {
  StreamBuffer content(true);
  content.bytes.Append(text.c_str());
  return content.WriteStreamObject(output, 0);
}

}  // namespace

WidgetFlattener::WidgetFlattener(PDFInput& source, PdfOutput& output, bool drawingStaysInInput)
    : m_source(source), m_output(output), m_drawingStaysInInput(drawingStaysInInput) {}

void WidgetFlattener::FlattenPage(PdfObject& page, int rotate) {
  PdfValue* dict = page.value.get();
  if (!dict || !dict->IsDictionary()) return;
  ValueHandle annots = m_source.Get(dict->Get(kAnnots), Hold::Transient);
  if (!annots.IsArray()) return;
  std::unique_ptr<PdfValue> kept = PdfValue::MakeArray();
  ElementAppender keep(*kept);
  std::vector<Placed> placed;
  bool widgets = false;
  for (PdfValue* e = annots->FirstElement(); e; e = e->NextSibling()) {
    ValueHandle annot = m_source.Get(e, Hold::Transient);
    if (!IsWidget(m_source, annot.get())) {
      // The element is cloned as it stands in the array, not as the annotation it leads to, so a
      // reference stays a reference.
      keep.Append(e->Clone());
      continue;
    }
    widgets = true;
    // A widget that adds nothing to the list, such as a hidden one, still leaves /Annots, which is
    // why the flag is set apart from the list.
    Place(*annot, rotate, placed);
  }
  if (!widgets) return;
  // The handle may point at an array stored directly in this dictionary, which is about to be
  // replaced or removed.
  annots = ValueHandle();
  if (kept->ElementCount() > 0)
    dict->SetEntry(kAnnots, std::move(kept));
  else
    dict->dict->RemoveEntry(kAnnots);
  if (!placed.empty()) Draw(page, placed);
}

void WidgetFlattener::Place(const PdfValue& widget, int rotate, std::vector<Placed>& placed) {
  const int flags = IntegerOf(m_source, widget.Get("/F"));
  // Tested before the appearance is looked up, so hidden widgets do not count in
  // m_withoutAppearance.
  if (flags & (kHidden | kNoView)) return;
  const int form = AppearanceOf(widget);
  if (form == 0) {
    ++m_withoutAppearance;
    return;
  }
  ValueHandle stream = m_source.Get(form, Hold::Transient);
  if (!stream.IsDictionary()) return;
  std::optional<std::array<double, 4>> box = Numbers<4>(m_source, stream->Get("/BBox"));
  std::optional<std::array<double, 4>> rect = Numbers<4>(m_source, widget.Get("/Rect"));
  if (!box || !rect) return;
  Matrix matrix = kIdentity;
  // A missing or malformed /Matrix leaves the identity in place, whereas a bad /BBox or /Rect
  // drops the widget.
  if (std::optional<Matrix> own = Numbers<6>(m_source, stream->Get("/Matrix"))) matrix = *own;
  std::optional<Matrix> at = PlaceAppearance(*box, matrix, *rect);
  if (!at) return;
  if (flags & kNoRotate) at = KeepUpright(*at, *rect, rotate);
  const PdfValue* layer = widget.Get("/OC");
  // The layer is cloned because the list outlives the handle through which FlattenPage reads this
  // widget.
  placed.push_back(Placed{form, MatrixText(*at), layer ? layer->Clone() : nullptr});
}

int WidgetFlattener::AppearanceOf(const PdfValue& widget) {
  ValueHandle appearances = m_source.Get(widget.Get("/AP"), Hold::Transient);
  if (!appearances.IsDictionary()) return 0;
  PdfValue* normal = appearances->Get("/N");
  // Taken from the reference before it is resolved, since Draw enters the form under /XObject by
  // its object number.
  int number = ReferenceNumber(normal);
  ValueHandle target = m_source.Get(normal, Hold::Transient);
  if (!target) return 0;
  if (!target->HasStream()) {
    // One appearance per state: the widget's /AS picks it.
    ValueHandle state = m_source.Get(widget.Get("/AS"), Hold::Transient);
    // The state must be a name. With /N << /Yes 12 0 R /Off 13 0 R >> and /AS /Yes, the number
    // becomes 12.
    if (!target.IsDictionary() || !state || state->kind != ValueKind::Atom || state->text.empty() ||
        state->text[0] != '/')
      return 0;
    PdfValue* chosen = target->Get(state->text.data());
    number = ReferenceNumber(chosen);
    target = m_source.Get(chosen, Hold::Transient);
  }
  if (number == 0 || !target || !target->HasStream() || !target.IsDictionary()) return 0;
  // Painted by "Do", it must say that it is a form; a viewer draws an
  // appearance without saying so.
  ValueHandle subtype = m_source.Get(target->Get("/Subtype"), Hold::Transient);
  if (!subtype || !subtype->IsName("/Form")) {
    if (!m_source.CanCopy(number)) return 0;
    // The transient read is released first, and the edit goes to the object that Fetch returns.
    target = ValueHandle();
    PdfObject* held = m_source.Fetch(number);
    if (!held || !held->value || !held->value->IsDictionary()) return 0;
    held->value->SetEntry("/Subtype", PdfValue::MakeName("/Form"));
  }
  return number;
}

PdfValue& WidgetFlattener::OwnResources(PdfObject& page, bool properties) {
  PdfValue* found = nullptr;
  PdfObject* level = &page;
  // The nearest /Resources wins and nothing is merged from higher levels. The depth limit also
  // ends the climb when the parents form a loop.
  for (int depth = 0; level && depth < kMaxAncestors && !found; ++depth) {
    if (level->value && level->value->IsDictionary()) found = level->value->Get(kResources);
    if (!found) level = ParentOf(m_source, *level);
  }
  ValueHandle resources = m_source.Get(found, Hold::Transient);
  std::unique_ptr<PdfValue> own =
      resources.IsDictionary() ? resources->Clone() : PdfValue::MakeDictionary();
  resources = ValueHandle();
  for (const char* kind : {"/XObject", "/Properties"}) {
    if (!properties && std::string_view(kind) == "/Properties") continue;
    ValueHandle entries = m_source.Get(own->Get(kind), Hold::Transient);
    std::unique_ptr<PdfValue> ownEntries =
        entries.IsDictionary() ? entries->Clone() : PdfValue::MakeDictionary();
    // The entries may lie directly inside `own`, where SetEntry replaces them, so they are cloned
    // and released beforehand.
    entries = ValueHandle();
    own->SetEntry(kind, std::move(ownEntries));
  }
  page.value->SetEntry(kResources, std::move(own));
  // The reference points into the page's dictionary and holds only until /Resources is set there
  // again.
  return *page.value->Get(kResources);
}

void WidgetFlattener::Draw(PdfObject& page, const std::vector<Placed>& placed) {
  bool layers = false;
  for (const Placed& p : placed) layers = layers || p.layer;
  PdfValue& resources = OwnResources(page, layers);
  PdfValue& xobjects = *resources.Get("/XObject");
  PdfValue* properties = resources.Get("/Properties");
  // Names already in the dictionary are skipped and the serial runs on between calls: with /Fm1
  // and /Fm3 taken, three widgets get /Fm2, /Fm4 and /Fm5. Each name must be entered before the
  // next is asked for.
  auto freeName = [](const PdfValue& dict, const char* stem, int& serial) {
    std::string name;
    do name = stem + std::to_string(++serial);
    while (dict.Get(name.c_str()));
    return name;
  };
  // Closes the "q" that is prepended to the page as a stream of its own below.
  std::string drawing = "Q\n";
  int formSerial = 0;
  int layerSerial = 0;
  for (const Placed& p : placed) {
    const std::string name = freeName(xobjects, "/Fm", formSerial);
    xobjects.SetEntry(name.c_str(), PdfValue::MakeReference(p.form));
    // Each form has its own q and Q, since "cm" multiplies into the current matrix and would
    // otherwise shift the widgets after it. A line reads "q 1 0 0 1 72 700 cm /Fm1 Do Q".
    std::string paint = "q " + p.matrix + "cm " + name + " Do Q\n";
    if (p.layer && properties) {
      const std::string group = freeName(*properties, "/Oc", layerSerial);
      properties->SetEntry(group.c_str(), p.layer->Clone());
      // The marks enclose the whole q and Q pair, so the two kinds of nesting never cross.
      paint = "/OC " + group + " BDC\n" + paint + "EMC\n";
    }
    drawing += paint;
  }
  if (int number = WriteContent(m_output, "q\n"))
    m_source.AddContentRef(page, RefPlacement::Prepend, number);
  if (m_drawingStaysInInput) {
    std::unique_ptr<PdfValue> stream = PdfValue::MakeDictionary();
    stream->ZRStreamValueAllocate(drawing.data(), static_cast<int>(drawing.size()), nullptr);
    PdfObject* held = m_source.NewProgramObject(std::move(stream));
    // This number belongs to an object of the input, while the other branch has one already
    // written to the output, hence the different calls.
    m_source.AddRef(page, kContents, held->objNum, RefPlacement::Append);
  } else if (int number = WriteContent(m_output, drawing)) {
    m_source.AddContentRef(page, RefPlacement::Append, number);
  }
}
