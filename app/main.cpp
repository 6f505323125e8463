#include <cstdint>
#include <memory>

#include "app/merge_app.h"
#include "app/signal_cleanup.h"
#include "base/diag.h"

int main(int argc, char** argv) {
  // Before anything is created: a run stopped from outside leaves no
  // temporary, and a reader that stops reading the progress stops nothing.
  InstallSignalCleanup();
  InstallDebugLogFromEnvironment();
  std::unique_ptr<Application> app = std::make_unique<MergeApp>();
  for (int i = 1; i < argc; ++i) app->AddArgument(argv[i]);
  int32_t result = app->Run();
  app.reset();
  return result;
}
