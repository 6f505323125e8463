/*
 * Checks the matrix that fits an appearance form into an annotation's rectangle, and the variant
 * that stays upright on a turned page. The tests never compare matrix entries against a table.
 * They push points of the form's box through the result and check where these land, so Apply and
 * Landed fix the point convention the expectations rest on. Inputs that leave no usable scale must
 * give an empty optional.
 */
#include "pdf/annots/appearance_placement.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Box = std::array<double, 4>;

// Where the placed form's point lands on the page.
std::array<double, 2> Apply(const Matrix& m, double x, double y) {
  // Points are row vectors: m[0..3] scale and turn, m[4] and m[5] shift.
  return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

// Where the form's box corners land, with its own matrix applied first.
std::array<double, 4> Landed(const Box& box, const Matrix& own, const Matrix& placed) {
  const Matrix all = Concatenate(own, placed);
  std::array<double, 2> a = Apply(all, box[0], box[1]);
  std::array<double, 2> b = Apply(all, box[2], box[3]);
  // A turn can swap the corners, so they are sorted again. Two opposite corners are enough because
  // the cases turn by quarter turns only.
  return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
}

// In the quarter turn, corner (100, 20) goes to (-20, 100), so the form is 20 wide and 100 high
// before it is stretched to 40 by 160.
TEST(AppearancePlacementTest, TheFormFillsTheRectangleWhateverItsBoxAndMatrix) {
  struct Case {
    const char* what;
    Box box;
    Matrix own;
    Box rect;
  } cases[] = {
      {"box at the origin", {0, 0, 100, 20}, kIdentity, {20, 120, 120, 140}},
      {"box off the origin", {50, 50, 130, 70}, kIdentity, {20, 20, 180, 60}},
      {"quarter turn, stretched", {0, 0, 100, 20}, {0, 1, -1, 0, 0, 0}, {200, 20, 240, 180}},
      {"own scale and shift", {0, 0, 10, 10}, {2, 0, 0, 3, 5, 7}, {0, 0, 40, 60}},
      {"rectangle given high corner first", {0, 0, 100, 20}, kIdentity, {120, 140, 20, 120}},
      {"half turn", {0, 0, 100, 20}, {-1, 0, 0, -1, 0, 0}, {10, 10, 110, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Matrix> placed = PlaceAppearance(c.box, c.own, c.rect);
    ASSERT_TRUE(placed);
    std::array<double, 4> landed = Landed(c.box, c.own, *placed);
    const Box want = {std::min(c.rect[0], c.rect[2]), std::min(c.rect[1], c.rect[3]),
                      std::max(c.rect[0], c.rect[2]), std::max(c.rect[1], c.rect[3])};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(landed[i], want[i], 1e-9) << i;
  }
}

TEST(AppearancePlacementTest, NothingToFillOrNothingToFillItWithDrawsNothing) {
  EXPECT_FALSE(PlaceAppearance({0, 0, 0, 20}, kIdentity, {0, 0, 10, 10}));
  EXPECT_FALSE(PlaceAppearance({0, 0, 10, 10}, {0, 0, 0, 0, 0, 0}, {0, 0, 10, 10}));
  EXPECT_FALSE(PlaceAppearance({0, 0, 10, 10}, kIdentity, {5, 5, 5, 50}));
  EXPECT_FALSE(PlaceAppearance({0, 0, 1e-300, 10}, kIdentity, {0, 0, 1e300, 10}));
  // The scale, 2.4e38 / 1e-30, fits a double but not a float, and is refused too.
  EXPECT_FALSE(PlaceAppearance({0, 0, 1e-30, 10}, kIdentity, {1e38, -1e38, 3.4e38, 1e38}));
}

TEST(AppearancePlacementTest, KeptUprightItTurnsAgainstThePageAboutTheUpperLeftCorner) {
  const Box rect = {150, 60, 250, 80};
  const Matrix placed = *PlaceAppearance({0, 0, 100, 20}, kIdentity, rect);
  EXPECT_EQ(KeepUpright(placed, rect, 0), placed);
  for (int turn : {90, 180, 270, -90}) {
    SCOPED_TRACE(turn);
    const Matrix upright = KeepUpright(placed, rect, turn);
    // The form's upper left corner stays where the rectangle has it.
    std::array<double, 2> corner = Apply(upright, 0, 20);
    EXPECT_NEAR(corner[0], 150, 1e-9);
    EXPECT_NEAR(corner[1], 80, 1e-9);
    // Its baseline runs the way the page's turn brings back to the right:
    // a page turned clockwise by 90 shows the page's +y as rightwards.
    std::array<double, 2> right = Apply(upright, 100, 20);
    // Adding 360 keeps the remainder from going negative: -90 gives quarter 3, the same as 270.
    const int quarter = ((turn % 360) + 360) % 360 / 90;
    const double dx[4] = {100, 0, -100, 0};
    const double dy[4] = {0, 100, 0, -100};
    EXPECT_NEAR(right[0] - corner[0], dx[quarter], 1e-9);
    EXPECT_NEAR(right[1] - corner[1], dy[quarter], 1e-9);
  }
}

}  // namespace
