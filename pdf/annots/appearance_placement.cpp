#include "pdf/annots/appearance_placement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxOperand = 1e7;

}  // namespace

Matrix Concatenate(const Matrix& first, const Matrix& then) {
  const auto& [a1, b1, c1, d1, e1, f1] = first;
  const auto& [a2, b2, c2, d2, e2, f2] = then;
  return {a1 * a2 + b1 * c2, a1 * b2 + b1 * d2,      c1 * a2 + d1 * c2,
          c1 * b2 + d1 * d2, e1 * a2 + f1 * c2 + e2, e1 * b2 + f1 * d2 + f2};
}

std::optional<Matrix> PlaceAppearance(const std::array<double, 4>& box, const Matrix& matrix,
                                      const std::array<double, 4>& rect) {
  double low[2] = {INFINITY, INFINITY};
  double high[2] = {-INFINITY, -INFINITY};
  for (int corner = 0; corner < 4; ++corner) {
    const double x = box[corner & 1 ? 2 : 0];
    const double y = box[corner & 2 ? 3 : 1];
    const double point[2] = {matrix[0] * x + matrix[2] * y + matrix[4],
                             matrix[1] * x + matrix[3] * y + matrix[5]};
    for (int axis = 0; axis < 2; ++axis) {
      low[axis] = std::min(low[axis], point[axis]);
      high[axis] = std::max(high[axis], point[axis]);
    }
  }
  const double left = std::min(rect[0], rect[2]);
  const double bottom = std::min(rect[1], rect[3]);
  const double width = std::fabs(rect[2] - rect[0]);
  const double height = std::fabs(rect[3] - rect[1]);
  const double boundWidth = high[0] - low[0];
  const double boundHeight = high[1] - low[1];
  // Also refuses what is not a number at all.
  if (!(boundWidth > 0 && boundHeight > 0 && width > 0 && height > 0)) return std::nullopt;
  const double sx = width / boundWidth;
  const double sy = height / boundHeight;
  Matrix placed = {sx, 0, 0, sy, left - low[0] * sx, bottom - low[1] * sy};
  // Beyond what a reader takes as a number in content, or any page holds.
  for (double v : placed)
    if (!(std::fabs(v) <= kMaxOperand)) return std::nullopt;
  return placed;
}

Matrix KeepUpright(const Matrix& placed, const std::array<double, 4>& rect, int rotate) {
  const int turn = ((rotate % 360) + 360) % 360;
  if (turn == 0) return placed;
  const double px = std::min(rect[0], rect[2]);
  const double py = std::max(rect[1], rect[3]);
  // The page turns clockwise as it is shown; the content turns the other
  // way by as much, exactly for the quarter turns a page can have.
  double cosine = 1;
  double sine = 0;
  if (turn == 90) {
    cosine = 0;
    sine = 1;
  } else if (turn == 180) {
    cosine = -1;
  } else if (turn == 270) {
    cosine = 0;
    sine = -1;
  }
  const Matrix toCorner = {1, 0, 0, 1, -px, -py};
  const Matrix turned = {cosine, sine, -sine, cosine, 0, 0};
  const Matrix back = {1, 0, 0, 1, px, py};
  return Concatenate(Concatenate(Concatenate(placed, toCorner), turned), back);
}
