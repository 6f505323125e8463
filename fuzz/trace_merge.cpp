// Triage helper: runs the merge with the given arguments, as the program
// does, and prints the engine's diagnostics to standard error afterwards.
#include <cstdio>

#include "app/merge_app.h"
#include "base/diag.h"

int main(int argc, char** argv) {
  DiagCapture capture;
  int result;
  {
    MergeApp app;
    for (int i = 1; i < argc; ++i) app.AddArgument(argv[i]);
    result = app.Run();
  }
  std::fputs(capture.text().c_str(), stderr);
  return result;
}
