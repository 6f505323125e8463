// Gives the heap's free pages back to the system between units of work. A
// large input leaves freed blocks all over the heap, under what later
// inputs keep, and the allocator returns only the free top: over a long
// run the resident heap grows with the inputs although what is alive does
// not. A trim walks the whole heap, which costs as much as copying a small
// input, so it comes only once enough work (objects read, say) was done
// since the last one to have freed memory worth giving back.
#pragma once

#include <cstddef>

class HeapReturn {
 public:
  explicit HeapReturn(size_t workPerTrim) : m_workPerTrim(workPerTrim) {}

  // A unit that did `work` is done and its memory freed.
  void AfterUnit(size_t work);

 private:
  size_t m_workPerTrim;
  size_t m_workSinceTrim = 0;
};
