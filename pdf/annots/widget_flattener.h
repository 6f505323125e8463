// Draws the form widgets of an input's pages into the pages themselves: each
// widget a viewer shows paints its normal appearance (for a button, the one
// its /AS names) as a form XObject placed at its rectangle, in a content
// stream appended to the page's own, and every widget leaves the page's
// /Annots. Hidden widgets and those not shown on screen (/F bits Hidden and
// NoView) draw nothing; print-only is not a state of its own here, since a
// drawn widget is shown and printed alike. A widget that belongs to an
// optional content group is drawn as marked content of that group, shown
// when the group is. The page's content is wrapped in q … Q so that the
// state it leaves does not reach the widgets.
#pragma once

#include <memory>
#include <string>
#include <vector>

class PDFInput;
class PdfObject;
class PdfOutput;
class PdfValue;

class WidgetFlattener {
 public:
  // With `drawingStaysInInput` the drawing becomes an object of the input,
  // written by the page's copy, so that a later rewrite of the page's
  // content (two-up renames its resources) reaches it; otherwise it is
  // written at once.
  WidgetFlattener(PDFInput& source, PdfOutput& output, bool drawingStaysInInput);

  // Flattens the widgets of `page`, which will be shown turned clockwise by
  // `rotate` degrees (for the widgets that keep upright on a turned page).
  // The page's dictionary is changed in place; what it shares with other
  // pages (inherited or referenced resources) is copied first.
  void FlattenPage(PdfObject& page, int rotate);

  // Widgets that a viewer would show but that have no appearance stream to
  // draw (for a button, none for the state its /AS names).
  int withoutAppearance() const { return m_withoutAppearance; }

 private:
  struct Placed {
    int form;            // the appearance stream's object number
    std::string matrix;  // the "cm" operands
    // The widget's /OC, the group or membership it is shown with; null
    // when it has none.
    std::unique_ptr<PdfValue> layer;
  };
  // Adds what the widget draws to `placed`, if anything.
  void Place(const PdfValue& widget, int rotate, std::vector<Placed>& placed);
  // The number of the appearance stream the widget shows; 0 when none.
  int AppearanceOf(const PdfValue& widget);
  // The page's resources made the page's own, with their dictionaries of
  // the kinds given made its own too.
  PdfValue& OwnResources(PdfObject& page, bool properties);
  void Draw(PdfObject& page, const std::vector<Placed>& placed);

  PDFInput& m_source;
  PdfOutput& m_output;
  bool m_drawingStaysInInput;
  int m_withoutAppearance = 0;
};
