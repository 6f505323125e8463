// A destination read from an input document: the page it names and the view
// to show there, from an explicit destination array or by name through the
// document's /Names /Dests tree; and the compact view box that a link
// annotation keeps of its destination.
#pragma once

#include <cstdint>
#include <string_view>

class PDFInput;
class PdfValue;

class Destination {
 public:
  enum View : int32_t {
    kXYZ = 0,
    kFit = 1,
    kFitH = 2,
    kFitV = 3,
    kFitR = 4,
    kFitB = 5,
    kFitBH = 6,
    kFitBV = 7,
    kUnset = 8,
  };

  // An /XYZ operand written as null: keep the viewer's current value.
  static constexpr float kUnchanged = -1.0e11f;
  // Coordinates at or below this count as unset.
  static constexpr float kUnsetLimit = -1000000.0f;

  // Reads `value` (a value of `document`, may be null) into this
  // destination. `allowNamed` lets a string name a destination of the
  // document's name tree; `remotePages` says the page operand is a page
  // number of another file, not a page object of this one. On failure the
  // fields keep whatever was set before the failing step.
  bool Parse(PdfValue* value, PDFInput* document, bool allowNamed, bool remotePages);

  int32_t view = kUnset;
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  float zoom = 0.0f;
  // Local: 0-based page index in the document (-1 when the page object is
  // not in its page tree). Remote: the page number as the array gives it.
  int32_t page = 0;
};

// The view a link annotation keeps of an explicit destination:
// /FitR gives (left, bottom, right, top), /FitH (0, top, 0, 0), /XYZ and
// /Fit the whole page (0, 0, 0, 0).
struct ViewBox {
  float b[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Searches the document's name tree for the string token `nameText` as
// written in the file (delimiters included), compared by its decoded bytes;
// node 0 is the /Names /Dests root. The result belongs to the document's holder cache; null when
// the name is not there. Loops and overly deep trees end the search.
PdfValue* SearchDestTree(std::string_view nameText, PDFInput* document, int node);

// Reads the view of a destination array, starting at its view name
// `viewElement` (the array's second element), into `box`, which the caller
// has zeroed. Views other than /FitR, /FitH, /XYZ and /Fit are reported and
// give false.
bool ParseViewBox(const PdfValue* viewElement, ViewBox& box);
