// Two-up placement: the content of a second page drawn to the right of a
// first one, on a page as wide as both. The resources the second page's
// content names are carried into the first page's, renamed after their
// object numbers so that names of the two pages cannot collide.
#pragma once

#include <cstdio>

class PDFInput;
class PdfObject;
class PdfOutput;

// Renames the resources of `left` and carries those of `right` into them,
// appends a shift by the right edge of `box` (left's media box) and right's
// content to left's /Contents, and widens `box` by right's width and stores
// it as left's /MediaBox. Messages about unusable resources go to err.
void CombineTwoUp(PDFInput& source, PdfOutput& output, PdfObject& left, PdfObject& right,
                  float box[4], std::FILE* err);
