// The page of a destination object, matched on the bytes of the document's
// own text without building the object: a reader of many named
// destinations (whose objects it needs only for their page) skips the
// parse of each.
#pragma once

class PdfFile;

// The page object number of destination object objNum when it is written
// as "[P G R ...]" or "<< /D [P G R ...] ... >>" in the document's own
// text; 0 when the object has any other shape (or lies in an object
// stream, or the document is encrypted or not in memory) and has to be
// read in full.
int DestinationPageOf(PdfFile& file, int objNum);
