// The marks of a page drawn on a combined two-up page, moved to where the
// page now lies: its annotations (their areas, points, lines and
// appearances) and the destinations that lead to it.
#pragma once

class PDFInput;
class PdfValue;
struct Placement;

// Moves the rectangle, the points and the lines of one annotation
// dictionary; when the placement turns the page, the annotation's
// appearance streams are turned with it (those not written yet).
void MoveAnnotation(PDFInput& source, PdfValue& annotation, const Placement& placement);

// Moves the view of an explicit destination array [page /View ...] shown
// on the combined page: a point view is moved, a view of the whole page
// becomes a view of the page's half. False, changing nothing, when the
// value is not such an array.
bool MoveDestination(PdfValue& destination, const Placement& placement);
