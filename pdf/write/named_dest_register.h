// Where the named destinations of the inputs are registered for the output's
// /Dests tree; the output document of the merge implements it.
#pragma once

#include "base/dyn_string.h"

class NamedDestRegister {
 public:
  virtual ~NamedDestRegister() = default;
  // `page` is an output page index. False, changing nothing, when the name
  // is already registered (the first registration wins).
  virtual bool AddNamedDest(const DynString& name, int page, int x, int y, float zoom) = 0;
};
