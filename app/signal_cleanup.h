// What a run leaves behind when it is stopped from outside. SIGINT, SIGTERM
// and SIGHUP remove the temporary output and then end the process by that
// same signal, so that the caller's shell sees the usual status (130, 143,
// 129). A closed standard output (SIGPIPE) is ignored: the progress lines
// stop, the merge does not. The handler only removes a file whose name was
// stored before, and re-raises the signal; nothing in it allocates or locks.
#pragma once

#include <signal.h>

// Installs the handlers; a signal that the process was started with
// ignored (nohup, a background job) stays ignored.
void InstallSignalCleanup();

// Names the file the handlers remove (null: none). The name is copied; a
// name too long to keep is not guarded.
void GuardTemporary(const char* path);

// Holds the cleanup signals back while the temporary is created, renamed or
// removed and its name is changed, so that a handler never sees a name
// that does not match the file system.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t m_saved;  // the mask before
};
