// The index of a file whose cross-reference is lost or leads astray, made
// from one scan of the whole file: the newest header of every object
// number, the members of the object streams met, and the trailer facts of
// the last trailer or cross-reference stream.
#pragma once

#include <memory>

#include "pdf/read/xref_stream.h"
#include "pdf/syntax/pdf_value.h"

class PdfFile;

struct RebuiltIndex {
  std::unique_ptr<XrefStream> index;
  // A dictionary with the trailer facts found; /Root is the last catalog
  // when no trailer names one that the index holds.
  std::unique_ptr<PdfValue> trailer;
  int objectsFound = 0;
};

// Scans the input of file (which must be open for reading). False when no
// object header was found.
bool RebuildIndex(PdfFile& file, RebuiltIndex& out);
