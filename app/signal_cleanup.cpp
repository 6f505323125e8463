/*
 * Removes one named temporary file when a termination signal arrives, then ends the process by
 * that signal. GuardTemporary stores the name in static memory for the handler, with the signals
 * blocked meanwhile; callers can block them for longer through CleanupSignalsHeld.
 */
#include "app/signal_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The name the handler removes; g_armed is set only while g_path holds a
// complete name.
char g_path[PATH_MAX];
volatile sig_atomic_t g_armed = 0;

void CleanupSignalSet(sigset_t* set) {
  sigemptyset(set);
  for (int sig : kCleanupSignals) sigaddset(set, sig);
}

extern "C" void OnCleanupSignal(int sig) {
  if (g_armed) ::unlink(g_path);
  g_armed = 0;
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  // The signal is blocked while its own handler runs, so without this the raise would stay pending
  // until the handler returns.
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, sig);
  ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
  ::raise(sig);
}

}  // namespace

void InstallSignalCleanup() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnCleanupSignal;
  // One handler at a time: a second signal waits for the first to end the
  // process.
  CleanupSignalSet(&action.sa_mask);
  for (int sig : kCleanupSignals) {
    struct sigaction before;
    if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

void GuardTemporary(const char* path) {
  CleanupSignalsHeld held;
  // Disarming first means a null or overlong path also drops the name guarded before.
  g_armed = 0;
  if (!path) return;
  size_t length = std::strlen(path);
  if (length >= sizeof g_path) return;
  std::memcpy(g_path, path, length + 1);
  g_armed = 1;
}

// Keeping the earlier mask lets holders nest: the one inside GuardTemporary leaves the signals
// blocked if its caller already held them.
CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t set;
  CleanupSignalSet(&set);
  ::sigprocmask(SIG_BLOCK, &set, &m_saved);
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &m_saved, nullptr);
}
