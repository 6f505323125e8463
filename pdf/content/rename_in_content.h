// Renames resource names throughout a content stream held in a
// StreamBuffer: every name token equal to an old name is replaced by its
// new name. A font name that is not followed by a size and Tf is reported,
// since font names are only meant to be used that way.
#pragma once

#include "base/dyn_string.h"

class StreamBuffer;

struct NameChange {
  DynString from;
  DynString to;
  // Uses that are not "size Tf" are reported.
  bool font = true;
};

// All changes are made in one pass, so a new name that equals another
// change's old name is not renamed again.
void RenameInContent(StreamBuffer& buffer, const NameChange* changes, int count);
void RenameInContent(StreamBuffer& buffer, const char* oldName, const char* newName);
