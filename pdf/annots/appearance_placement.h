// Where a form XObject is drawn so that it fills an annotation's rectangle:
// the form's box, carried by its own matrix, is bounded and that bound is
// fitted onto the rectangle. The result is the matrix of a "cm" in front of
// the "Do" that paints the form.
#pragma once

#include <array>
#include <optional>

// a b c d e f, as a content stream's "cm" takes them.
using Matrix = std::array<double, 6>;

inline constexpr Matrix kIdentity = {1, 0, 0, 1, 0, 0};

// `first` applied, then `then`.
Matrix Concatenate(const Matrix& first, const Matrix& then);

// The placement of a form whose /BBox is `box` and /Matrix is `matrix` in
// `rect` (any two opposite corners). None when the bound or the rectangle
// has no area (such a form shows nothing), or when the placement would need
// numbers beyond ten million, which no page has room for.
std::optional<Matrix> PlaceAppearance(const std::array<double, 4>& box, const Matrix& matrix,
                                      const std::array<double, 4>& rect);

// `placed` turned back against a page shown turned clockwise by `rotate`
// degrees, about the rectangle's upper left corner, so that what it draws
// stands upright whatever the page's rotation (annotations that ask not to
// turn with their page).
Matrix KeepUpright(const Matrix& placed, const std::array<double, 4>& rect, int rotate);
