// Replaces the global allocation operators of this test binary so that tests
// can check that a small file never makes the reader ask for a huge block.
#include <cstdlib>
#include <new>

#include "support/alloc_probe.h"

namespace {

int g_probes = 0;
size_t g_largest = 0;

void* Allocate(size_t n) {
  if (g_probes > 0 && n > g_largest) g_largest = n;
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

AllocationProbe::AllocationProbe() {
  ++g_probes;
  g_largest = 0;
}
AllocationProbe::~AllocationProbe() {
  --g_probes;
}
size_t AllocationProbe::largest() const {
  return g_largest;
}

void* operator new(size_t n) {
  return Allocate(n);
}
void* operator new[](size_t n) {
  return Allocate(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (g_probes > 0 && n > g_largest) g_largest = n;
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  if (g_probes > 0 && n > g_largest) g_largest = n;
  return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
