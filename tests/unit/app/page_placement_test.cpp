// Where the pages of a two-up pair land: the visible area of each page,
// turned as it is displayed, the halves side by side at the bottom of a page
// as high as the higher one.
#include "app/page_placement.h"

#include <gtest/gtest.h>

#include "unit/app/page_view_maker.h"

namespace {

void ExpectPoint(const Placement& p, double x, double y, double wantX, double wantY) {
  double gotX = 0, gotY = 0;
  p.Apply(x, y, gotX, gotY);
  EXPECT_DOUBLE_EQ(gotX, wantX) << x << " " << y;
  EXPECT_DOUBLE_EQ(gotY, wantY) << x << " " << y;
}

}  // namespace

TEST(PagePlacement, TheViewIsTheCropBoxWithinTheMediaBoxTurnedByTheRotation) {
  PageAttributes a;
  a.hasMedia = true;
  a.hasCrop = true;
  const float media[4] = {100, 100, 700, 500};
  const float crop[4] = {120, 50, 690, 480};
  std::copy(media, media + 4, a.media);
  std::copy(crop, crop + 4, a.crop);
  a.rotate = -270;
  PageView v = a.View();
  EXPECT_EQ(v.rotate, 90);
  EXPECT_TRUE(v.cropped);
  EXPECT_EQ(v.box[1], 100);  // cut to the media box
  EXPECT_EQ(v.Width(), 380);
  EXPECT_EQ(v.Height(), 570);
  // A crop box outside the media box, or a rotation that is no multiple of
  // 90 degrees, changes nothing.
  a.crop[0] = 800;
  a.crop[2] = 900;
  a.rotate = 45;
  v = a.View();
  EXPECT_FALSE(v.cropped);
  EXPECT_EQ(v.rotate, 0);
  EXPECT_EQ(v.Width(), 600);
}

TEST(PagePlacement, EachRotationMapsTheVisibleCornersOntoItsHalf) {
  // A 600 x 400 page off the origin, beside a 100 point wide first page.
  struct Case {
    int rotate;
    double topLeftX, topLeftY;  // where the page's top-left corner lands
  } cases[] = {{0, 100, 400}, {90, 500, 600}, {180, 700, 0}, {270, 100, 0}};
  for (const Case& c : cases) {
    TwoUpLayout layout = LayOut(View(0, 0, 100, 600, 0), View(10, 20, 610, 420, c.rotate));
    const Placement& p = layout.right;
    ExpectPoint(p, 10, 420, c.topLeftX, c.topLeftY);
    EXPECT_EQ(p.half[0], 100) << c.rotate;
    EXPECT_EQ(p.half[2], c.rotate % 180 ? 500 : 700) << c.rotate;
    EXPECT_FALSE(p.plain);
  }
}

TEST(PagePlacement, PagesShownWholeAreOnlyShiftedAsTheyAlwaysWere) {
  // A4: the second page at the first's width in whole points.
  TwoUpLayout a4 = LayOut(View(0, 0, 595.276f, 841.89f, 0), View(0, 0, 595.276f, 841.89f, 0));
  EXPECT_TRUE(a4.left.plain);
  EXPECT_TRUE(a4.right.plain);
  EXPECT_EQ(a4.right.half[0], 595);
  EXPECT_FLOAT_EQ(a4.width, 595.276f + 595);
  // A lower second page is aligned at the bottom and clipped to its area.
  TwoUpLayout mixed = LayOut(View(0, 0, 612, 792, 0), View(0, 0, 400, 300, 0));
  EXPECT_EQ(mixed.height, 792);
  EXPECT_TRUE(mixed.left.plain);
  EXPECT_FALSE(mixed.right.plain);
  EXPECT_EQ(mixed.right.Setup(), "1 0 0 1 612 0 cm 0 0 400 300 re W n");
}
