// A tracker of the largest single allocation, for tests that check that a
// small file never makes the reader ask for a huge block.
#pragma once

#include <cstddef>

// Largest block requested from operator new while a probe is active
// (alloc_probe.cpp replaces the global operators).
class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;
  size_t largest() const;
};
