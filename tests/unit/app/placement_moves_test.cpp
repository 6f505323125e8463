// Destinations that lead to a page of a two-up pair, moved to where the page
// now lies: point views follow the page, views of the whole page show its
// half.
#include "app/placement_moves.h"

#include <gtest/gtest.h>

#include <string>

#include "app/page_placement.h"
#include "pdf/syntax/pdf_value.h"
#include "support/test_support.h"
#include "unit/app/page_view_maker.h"

namespace {

std::string Text(const PdfValue& array) {
  std::string text;
  for (const PdfValue* e = array.FirstElement(); e; e = e->NextSibling()) {
    if (!text.empty()) text += ' ';
    if (e->kind == ValueKind::Integer)
      text += std::to_string(e->number);
    else if (e->kind == ValueKind::Reference)
      text += std::to_string(e->number) + " 0 R";
    else
      text += std::string(e->text.view());
  }
  return text;
}

}  // namespace

TEST(PlacementMoves, DestinationsFollowTheSecondPage) {
  // Beside a letter page: an unrotated 600 x 400 page off the origin, and
  // the same page turned by 90 degrees.
  const Placement shifted = LayOut(View(0, 0, 612, 792, 0), View(10, 20, 610, 420, 0)).right;
  const Placement turned = LayOut(View(0, 0, 612, 792, 0), View(0, 0, 600, 400, 90)).right;
  struct Case {
    const Placement* placement;
    const char* in;
    const char* out;
  } cases[] = {
      {&shifted, "[5 0 R /XYZ 110 220 2]", "5 0 R /XYZ 712 200 2"},
      // An unset left starts at the half's left edge; an unset top stays.
      {&shifted, "[5 0 R /XYZ null null null]", "5 0 R /XYZ 612 null null"},
      {&shifted, "[5 0 R /Fit]", "5 0 R /FitR 612 0 1212 400"},
      {&shifted, "[5 0 R /FitH 300]", "5 0 R /XYZ 612 280 null"},
      {&shifted, "[5 0 R /FitR 10 20 110 120]", "5 0 R /FitR 612 0 712 100"},
      // Turned, the left comes from the top and the top from the left.
      {&turned, "[5 0 R /XYZ 100 300 0]", "5 0 R /XYZ 912 500 0"},
      {&turned, "[5 0 R /FitH 300]", "5 0 R /XYZ 912 null null"},
      {&turned, "[5 0 R /FitV 100]", "5 0 R /XYZ 612 500 null"},
      {&turned, "[5 0 R /FitR 0 0 600 400]", "5 0 R /FitR 612 0 1012 600"},
      // Far beyond an int: a real, never a cast out of range.
      {&shifted, "[5 0 R /XYZ -720000000000 20 0]", "5 0 R /XYZ -719999999398 0 0"},
      // Not destinations: left as they are.
      {&turned, "[5 0 R /Nonsense 1]", "5 0 R /Nonsense 1"},
      {&turned, "[3 2]", "3 2"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PdfValue> dest = test_support::ParseValue(c.in);
    ASSERT_NE(dest, nullptr) << c.in;
    MoveDestination(*dest, *c.placement);
    EXPECT_EQ(Text(*dest), c.out) << c.in;
    int elements = 0;
    for (const PdfValue* e = dest->FirstElement(); e; e = e->NextSibling()) ++elements;
    EXPECT_EQ(dest->ElementCount(), elements) << c.in;
  }
}
