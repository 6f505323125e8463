// The whole merge of one input, as the program runs it: the bytes become an
// input file, and the run writes its output next to it. The length of the
// input picks one of a few option sets, so that two-up placement, reversed
// ranges, annotation removal, link rewriting, an input's password, an
// encrypted output and the compact writer (object streams, a cross-reference
// stream, objects written once for several), alone and encrypting, are
// reached as well. The password seeds take "fuzz".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/merge_app.h"
#include "fuzz/output_check.h"

namespace {

struct Workspace {
  std::string dir;
  std::string input;
  std::string output;
  std::FILE* sink = nullptr;
};

Workspace& Space();

// Every fuzzing process makes its own directory; it goes when the process
// ends normally.
void RemoveSpace() {
  Workspace& s = Space();
  unlink(s.input.c_str());
  unlink(s.output.c_str());
  rmdir(s.dir.c_str());
}

Workspace& Space() {
  static Workspace space = [] {
    Workspace s;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/mergepdf-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    s.dir = pattern;
    s.input = pattern + "/in.pdf";
    s.output = pattern + "/out.pdf";
    s.sink = std::fopen("/dev/null", "w");
    if (!s.sink) std::abort();
    return s;
  }();
  // Registered once the workspace exists, so that it runs before the
  // workspace is destroyed.
  static const bool removed = std::atexit(RemoveSpace) == 0;
  (void)removed;
  return space;
}

std::vector<std::string> Arguments(size_t size, const Workspace& s) {
  switch (size % 9) {
    case 8:
      return {"-o", "--compact", "--encrypt", "--owner-password=o", s.input, s.input, s.output};
    case 6:
      return {"-o", "--compact", s.input, s.input, s.output};
    case 7:
      return {"-o", "--compact", "-2", "-r:3-1", s.input, s.output};
    case 1:
      return {"-o", "-xann", "-2", s.input, s.input, s.output};
    case 2:
      return {"-o", "-r:3-1", "-s", "file:", "http:", s.input, s.output};
    case 3:
      return {"-o", "-y", "-h", "-gO", "-tTitle", "-Label", s.input, s.output};
    case 4:
      return {"-o", "--password=fuzz", s.input, "--password=wrong", s.input, s.output};
    case 5:
      return {"-o",    "--encrypt", "--owner-password=o", "--allow=print,form", "--password=fuzz",
              s.input, s.output};
    default:
      return {"-o", s.input, s.output};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Workspace& s = Space();
  std::FILE* file = std::fopen(s.input.c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  int code;
  {
    MergeApp app(s.sink, s.sink);
    for (const std::string& argument : Arguments(size, s)) app.AddArgument(argument.c_str());
    code = app.Run();
  }
  // A run that succeeds must leave a sound file behind, unless none of its
  // inputs gave a page (a refused password ends with exit 0): such a run
  // writes nothing at all.
  if (code == 0 && access(s.output.c_str(), F_OK) == 0) {
    std::string bytes;
    if (std::FILE* out = std::fopen(s.output.c_str(), "rb")) {
      char block[65536];
      size_t n;
      while ((n = std::fread(block, 1, sizeof block, out)) > 0) bytes.append(block, n);
      std::fclose(out);
    }
    output_check::Report report = output_check::Check(bytes);
    if (!report.error.empty()) {
      std::fprintf(stderr, "merge exited 0 but wrote a broken output: %s\n", report.error.c_str());
      std::abort();
    }
  }
  unlink(s.output.c_str());
  return 0;
}
