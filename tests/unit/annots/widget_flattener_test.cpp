// Widgets flattened from damaged or hostile forms: whatever their
// appearances, rectangles and resources hold, the run ends with a sound
// output that keeps no widget, and a widget that can be drawn is drawn.
#include "pdf/annots/widget_flattener.h"

#include <string>
#include <vector>

#include "support/robust_fixture.h"

namespace {

using test_support::PdfBuilder;

// A page 3 whose /Annots is `annots`, with the objects `more` adds from
// 10 on; a catalog with a form.
std::string FormFrame(const std::string& pageEntries,
                      const std::function<void(PdfBuilder&)>& more) {
  // The form's /Fields names object 10 alone, so a case must define that number; widgets 15 and 16
  // further down are reached only through the page's /Annots.
  return robust::Frame(pageEntries, "/AcroForm << /Fields [10 0 R] >>", more);
}

// The appearance every widget here may use: a form that paints a square.
void Appearance(PdfBuilder& pdf, int number, const std::string& extra = "") {
  // With this 10 by 10 box and the rectangle [20 20 60 60] of the drawn cases, the square is to be
  // enlarged by 40 / 10 = 4 in both directions.
  pdf.Stream(number, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] " + extra,
             "0 g 0 0 10 10 re f");
}

struct Case {
  const char* what;
  std::string pdf;
  bool drawn;  // the output's page names a form to paint
};

TEST(WidgetFlattener, HostileWidgetsEndInASoundPageWithoutThem) {
  // The text stops right after /Rect, so a case has to go on with a rectangle and close the
  // dictionary with its own ">>".
  const std::string widget = "<< /Type /Annot /Subtype /Widget /T (w) /FT /Tx /Rect ";
  const std::vector<Case> cases = {
      {"a plain widget",
       FormFrame("/Annots [10 0 R]",
                 [&](PdfBuilder& pdf) {
                   pdf.Object(10, widget + "[20 20 60 60] /AP << /N 11 0 R >> >>");
                   Appearance(pdf, 11);
                 }),
       true},
      {"an appearance that is the widget itself",
       FormFrame("/Annots [10 0 R]",
                 [&](PdfBuilder& pdf) {
                   // Object 10 has no stream, so following /AP and /N leads back to the widget and
                   // yields nothing to paint.
                   pdf.Object(10, widget + "[20 20 60 60] /AS /N /AP << /N 10 0 R >> >>");
                 }),
       false},
      {"a state that names the page",
       FormFrame("/Annots [10 0 R]",
                 [&](PdfBuilder& pdf) {
                   // /AS picks the entry /On of the state dictionary, which leads to page object 3
                   // instead of a form.
                   pdf.Object(10, widget + "[20 20 60 60] /AS /On /AP << /N << /On 3 0 R >> >> >>");
                 }),
       false},
      {"annotations that name the page, a number and null",
       FormFrame("/Annots [3 0 R 7 null 10 0 R]",
                 [&](PdfBuilder& pdf) {
                   // The widget stands last in /Annots, so it is drawn only if the entries before
                   // it are passed over without ending the walk.
                   pdf.Object(10, widget + "[20 20 60 60] /AP << /N 11 0 R >> >>");
                   Appearance(pdf, 11);
                 }),
       true},
      {"an indirect array of annotations and of contents",
       FormFrame("/Annots 12 0 R /Resources 13 0 R",
                 [&](PdfBuilder& pdf) {
                   pdf.Object(10, widget + "[20 20 60 60] /AP << /N 11 0 R >> >>");
                   Appearance(pdf, 11);
                   pdf.Object(12, "[10 0 R]");
                   // /XObject resolves to the number 42, so there is no dictionary to add the
                   // form's name to, yet the output must still name it.
                   pdf.Object(13, "<< /XObject 14 0 R >>");
                   pdf.Object(14, "42");
                 }),
       true},
      {"rectangles and boxes beyond reason",
       FormFrame(
           "/Annots [10 0 R 15 0 R 16 0 R]",
           [&](PdfBuilder& pdf) {
             // This rectangle is 180000000000 wide and the box of object 11 only 0.00001, a ratio
             // of 1.8e16; the /Matrix there also holds a string among its numbers.
             pdf.Object(10, widget + "[-90000000000 0 90000000000 10] /AP << /N 11 0 R >> >>");
             pdf.Stream(11, "/Subtype /Form /BBox [0 0 0.00001 10] /Matrix [1 0 0 1 (x) 0]", "");
             // Zero area here, and three numbers instead of four in object 16: one drawable widget
             // among the three would already make the case fail.
             pdf.Object(15, widget + "[0 0 0 0] /AP << /N 11 0 R >> >>");
             pdf.Object(16, widget + "[0 0 10] /AP << /N 11 0 R >> >>");
           }),
       false},
      {"a layer given directly and a box by reference",
       FormFrame("/Annots [10 0 R]",
                 [&](PdfBuilder& pdf) {
                   pdf.Object(
                       10,
                       widget +
                           "[20 20 60 60] /OC << /Type /OCMD /OCGs [] >> /AP << /N 11 0 R >> >>");
                   pdf.Stream(11, "/Subtype /Form /BBox 12 0 R", "0 g 0 0 10 10 re f");
                   pdf.Object(12, "[0 0 10 10]");
                 }),
       true},
      {"a page without contents",
       robust::Frame("/Annots [10 0 R]", "",
                     [&](PdfBuilder& pdf) {
                       // No catalog entries are passed, so the widget is known from the page's
                       // /Annots alone, without a form.
                       pdf.Object(10, widget + "[20 20 60 60] /AP << /N 11 0 R >> >>");
                       Appearance(pdf, 11);
                     }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    robust::TempDir dir;
    // The input is merged twice, which gives the two pages expected below.
    ASSERT_EQ(robust::Merge(dir, c.pdf, {"--forms=flatten"}, 2), 0);
    const std::string out = dir.Read("out.pdf");
    output_check::Report report = output_check::Check(out);
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.dangling, "");
    EXPECT_EQ(report.pages, 2);
    EXPECT_EQ(out.find("/Widget"), std::string::npos);
    EXPECT_EQ(out.find("/AcroForm"), std::string::npos);
    // The blank after the name keeps "/Fm10" from matching; comparing with `drawn` also fails a
    // case that paints what it should not.
    EXPECT_EQ(out.find("/Fm1 ") != std::string::npos, c.drawn);
  }
}

}  // namespace
