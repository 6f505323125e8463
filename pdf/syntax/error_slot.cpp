/*
 * Records the current errno as the last error, leaving an earlier error in place when errno is 0.
 */
#include "pdf/syntax/error_slot.h"

#include <cerrno>

void ErrorSlot::StoreErrno() {
  if (errno != 0) lastError = ErrorState::System(errno);
}
