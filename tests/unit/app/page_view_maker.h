// The page views the two-up placement tests lay out, written as the corners
// of the visible area and the turn.
#pragma once

#include "app/page_placement.h"

inline PageView View(float x0, float y0, float x1, float y1, int rotate, bool cropped = false) {
  PageView view;
  view.box[0] = x0;
  view.box[1] = y0;
  view.box[2] = x1;
  view.box[3] = y1;
  view.rotate = rotate;
  view.cropped = cropped;
  return view;
}
