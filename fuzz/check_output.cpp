// Triage helper: checks written PDF files the way the merge fuzz target
// does and prints the first fault of each. Exit 1 when any file is unsound.
#include <cstdio>
#include <string>

#include "fuzz/output_check.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string bytes;
    if (std::FILE* f = std::fopen(argv[i], "rb")) {
      char block[65536];
      size_t n;
      while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
      std::fclose(f);
    }
    output_check::Report report = output_check::Check(bytes);
    if (report.error.empty()) {
      std::printf("%s: ok, %d pages%s%s\n", argv[i], report.pages,
                  report.dangling.empty() ? "" : "; ", report.dangling.c_str());
    } else {
      std::printf("%s: %s\n", argv[i], report.error.c_str());
      status = 1;
    }
  }
  return status;
}
