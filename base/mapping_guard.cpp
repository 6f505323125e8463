#include "base/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace mapping_guard {
namespace {

// Read by the handler, so lock-free: a slot is published by its end, which
// is stored last and cleared first.
struct Slot {
  std::atomic<uintptr_t> start{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};

Slot g_slots[kSlots];
struct sigaction g_previous;
std::once_flag g_installed;

void PassOn(int sig, siginfo_t* info, void* context) {
  if (g_previous.sa_flags & SA_SIGINFO) {
    if (g_previous.sa_sigaction) {
      g_previous.sa_sigaction(sig, info, context);
      return;
    }
  } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(sig);
    return;
  }
  // The default action: returning repeats the faulting read, which then
  // ends the process as it would have without the guard.
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
}

extern "C" void OnBusError(int sig, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
  for (Slot& slot : g_slots) {
    const uintptr_t end = slot.end.load(std::memory_order_acquire);
    const uintptr_t start = slot.start.load(std::memory_order_relaxed);
    if (end == 0 || at < start || at >= end) continue;
    const int saved = errno;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = at - at % page;
    // mmap is a plain system call; the fresh pages read as zeros.
    void* zeros = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    errno = saved;
    if (zeros == MAP_FAILED) break;
    slot.faulted.store(true, std::memory_order_relaxed);
    return;
  }
  PassOn(sig, info, context);
}

void Install() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_previous);
}

}  // namespace

int Guard(const void* start, size_t size) {
  if (!start || size == 0) return -1;
  std::call_once(g_installed, Install);
  const uintptr_t from = reinterpret_cast<uintptr_t>(start);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[i];
    uintptr_t expected = 0;
    // Claimed through start, published through end.
    if (!slot.start.compare_exchange_strong(expected, from)) continue;
    slot.faulted.store(false, std::memory_order_relaxed);
    slot.end.store(from + size, std::memory_order_release);
    return i;
  }
  return -1;
}

void Release(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  g_slots[slot].end.store(0, std::memory_order_release);
  g_slots[slot].faulted.store(false, std::memory_order_relaxed);
  g_slots[slot].start.store(0, std::memory_order_release);
}

bool Faulted(int slot) {
  return slot >= 0 && slot < kSlots && g_slots[slot].faulted.load(std::memory_order_relaxed);
}

}  // namespace mapping_guard
