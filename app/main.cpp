#include <cstdint>
#include <memory>

#include "app/merge_app.h"
#include "base/diag.h"

int main(int argc, char** argv) {
  InstallDebugLogFromEnvironment();
  std::unique_ptr<Application> app = std::make_unique<MergeApp>();
  for (int i = 1; i < argc; ++i) app->AddArgument(argv[i]);
  int32_t result = app->Run();
  app.reset();
  return result;
}
