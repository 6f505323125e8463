// Page boxes (possibly inherited from an ancestor /Pages node) and the page
// count bookkeeping used when pages are left out of a copied page tree.
#pragma once

class PdfObject;
class PDFInput;

PdfObject* ParentOf(PDFInput& source, PdfObject& page);
PdfObject* FindMediaBoxOwner(PDFInput& source, PdfObject& page);
// Reads the page's own /MediaBox; four zeros when missing or unreadable.
void MediaBox(PDFInput& source, PdfObject& page, float box[4]);
void SetMediaBox(PdfObject& page, const float box[4]);
void CropBox(PDFInput& source, PdfObject& page, float box[4]);
// The node's /Count (a referenced count is made direct); false when it is
// not an integer.
bool CountOf(PDFInput& source, PdfObject& node, int* count);
// Subtracts `count` pages from node and its ancestors, removing `kid` from
// the node's /Kids and nodes that become empty from their parents.
void RemoveFromCount(PdfObject* node, int kid, int count);
