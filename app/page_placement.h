// Where the pages of a two-up pair land on their combined page. Each half
// shows its page as a viewer shows that page alone: the crop box (within
// the media box) is the visible area, the page's rotation is applied, and
// its origin may lie anywhere. The combined page is as wide as both
// visible areas and as high as the higher one, the lower page aligned at
// the bottom.
#pragma once

#include <string>

class PDFInput;
class PdfObject;
class PdfValue;

// What a viewer shows of one page.
struct PageView {
  float box[4] = {0, 0, 0, 0};  // visible area in the page's space, low corner first
  int rotate = 0;               // 0, 90, 180 or 270
  bool cropped = false;         // the visible area is smaller than the media box

  float Width() const;   // as displayed, after the rotation
  float Height() const;  // as displayed, after the rotation
  // The same view turned clockwise by `degrees` more (0, 90, 180 or 270).
  PageView Turned(int degrees) const;
};

// A page's boxes and rotation as found on it and its ancestors.
struct PageAttributes {
  float media[4] = {0, 0, 0, 0};
  float crop[4] = {0, 0, 0, 0};
  bool hasMedia = false;
  bool hasCrop = false;
  bool hasRotate = false;
  int rotate = 0;

  // Reads the entries of one level of the page tree. Walking up from the
  // page, entries found below are kept; walking down (replace), the
  // level's own entries win over those inherited.
  void Take(PDFInput& source, const PdfValue& node, bool replace);
  PageView View() const;
};

// The page's view, its boxes and rotation inherited from its ancestors.
PageView ReadPageView(PDFInput& source, PdfObject& page);

// Page space to combined-page space.
struct Placement {
  double m[6] = {1, 0, 0, 1, 0, 0};
  float half[4] = {0, 0, 0, 0};  // the half's area on the combined page
  float clip[4] = {0, 0, 0, 0};  // the visible area in the page's space
  // The page's content is shown unchanged at the combined page's origin,
  // whole: no transformation and no clip are needed.
  bool plain = false;

  void Apply(double x, double y, double& outX, double& outY) const;
  // Whether the mapping turns the page (anything but a shift).
  bool Turns() const { return m[1] != 0 || m[2] != 0 || m[0] != 1 || m[3] != 1; }
  // Content that sets up this placement inside "q": the matrix and the clip.
  std::string Setup() const;
};

struct TwoUpLayout {
  Placement left;
  Placement right;
  float width = 0;
  float height = 0;
};

TwoUpLayout LayOut(const PageView& left, const PageView& right);
