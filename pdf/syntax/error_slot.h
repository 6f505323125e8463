// Where a document and its writer keep the failure they met last: a system
// error number or one of the program's own codes (0: none). The output
// document is both a document and a token writer; the two share one slot,
// as a virtual base of each.
#pragma once

class ErrorSlot {
 public:
  // Copies errno into lastError when it is set.
  void StoreErrno();

  int lastError = 0;

 protected:
  ~ErrorSlot() = default;
};
