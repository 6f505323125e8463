// Mapped inputs that shrink under us. Reading a page of a file mapping that
// lies beyond the file's end (another process truncated the file) raises
// SIGBUS, which would end the process. A mapping registered here is guarded
// instead: the handler puts zero pages in place of the part of the mapping
// from the faulting page on, notes the fault, and lets the read go on. The
// reader sees zeros, which parse as nothing useful, and the stream reports
// the change (FileStream::InputChanged) so that the document fails as a
// read error. A SIGBUS outside every guarded mapping keeps its usual effect.
#pragma once

#include <cstddef>

namespace mapping_guard {

// At most this many mappings are guarded at once (one input is open at a
// time; tests open a few).
inline constexpr int kSlots = 16;

// Guards [start, start + size); the slot, or -1 when every slot is taken
// (the mapping then stays unguarded).
int Guard(const void* start, size_t size);
// Ends the guard of a slot before its mapping is removed.
void Release(int slot);
// Whether a read of the slot's mapping faulted since it was guarded.
bool Faulted(int slot);

}  // namespace mapping_guard
