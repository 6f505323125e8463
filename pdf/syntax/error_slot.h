// Where a document and its writer keep the failure they met last (see
// ErrorState). The output document is both a document and a token writer;
// the two share one slot, as a virtual base of each.
#pragma once

#include "base/failure.h"

class ErrorSlot {
 public:
  // Copies errno into lastError when it is set.
  void StoreErrno();

  ErrorState lastError;

 protected:
  ~ErrorSlot() = default;
};
