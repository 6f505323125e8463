/*
 * Sums work until a heap trim is due.
 */
#include "base/heap_return.h"

#include <malloc.h>

void HeapReturn::AfterUnit(size_t work) {
  m_workSinceTrim += work;
  if (m_workSinceTrim < m_workPerTrim) return;
  // Excess over the threshold is dropped, not carried over.
  m_workSinceTrim = 0;
  (void)::malloc_trim(0);
}
