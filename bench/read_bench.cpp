// Reading benchmark: opens each document given and reads every object its
// cross-reference lists, reporting the time of the open, of the object
// reads, the objects and stream bytes read and the peak resident set.
//
//   read_bench [--runs N] file.pdf ...
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pdf/read/pdf_file.h"

namespace {

// The result of one pass over one document; when the open fails, the read figures stay zero.
struct Figures {
  double openSeconds = 0;
  double readSeconds = 0;
  long objects = 0;
  long failed = 0;
  long long streamBytes = 0;
  int objectCount = 0;
  bool opened = false;
  int error = 0;
};

// A steady clock never jumps back, so differences between two calls are valid durations.
double Now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Uses a fresh PdfFile for each call, so no run starts with objects an earlier one held.
Figures ReadAll(const char* path) {
  Figures f;
  auto document = std::make_unique<PdfFile>();
  double t0 = Now();
  f.opened = document->Open(path);
  double t1 = Now();
  f.openSeconds = t1 - t0;
  f.error = document->lastError.Code();
  if (!f.opened) return f;
  f.objectCount = document->ObjectCount();
  // Starts at 1 because object 0 heads the free list in a PDF; with a count of 10 it tries objects
  // 1 to 9, which is why the table prints the count less one.
  for (int n = 1; n < f.objectCount; ++n) {
    std::unique_ptr<PdfObject> holder = document->ReadObject(n);
    if (!holder) {
      ++f.failed;
      continue;
    }
    ++f.objects;
    if (holder->value) f.streamBytes += holder->value->StreamSize();
  }
  // Includes releasing each object, since the holder dies within the loop, but not Close.
  f.readSeconds = Now() - t1;
  document->Close();
  return f;
}

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
    runs = std::atoi(argv[2]);
    // atoi gives 0 for text that is not a number, so that too means one run.
    if (runs < 1) runs = 1;
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: read_bench [--runs N] file.pdf ...\n");
    return 2;
  }
  std::printf("| document | size | objects read | stream bytes | open | read all | per object |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  for (int i = first; i < argc; ++i) {
    Figures best;
    for (int r = 0; r < runs; ++r) {
      Figures f = ReadAll(argv[i]);
      // The fastest run is kept whole, so both times belong together: of 5 + 20 ms and 4 + 22 ms
      // the first wins, despite its slower open.
      if (r == 0 || f.openSeconds + f.readSeconds < best.openSeconds + best.readSeconds) best = f;
    }
    std::FILE* file = std::fopen(argv[i], "rb");
    // Stays 0 in the table when the file cannot be opened.
    long size = 0;
    if (file) {
      std::fseek(file, 0, SEEK_END);
      size = std::ftell(file);
      std::fclose(file);
    }
    if (!best.opened) {
      std::printf("| %s | %.1f MB | open fails, lastError %d | | %.2f ms | | |\n",
                  BaseName(argv[i]), size / 1048576.0, best.error, best.openSeconds * 1000);
      continue;
    }
    // The per-object time divides by objects actually read, and is 0 when there were none.
    std::printf("| %s | %.1f MB | %ld of %d | %.1f MB | %.2f ms | %.2f ms | %.2f us |\n",
                BaseName(argv[i]), size / 1048576.0, best.objects, best.objectCount - 1,
                best.streamBytes / 1048576.0, best.openSeconds * 1000, best.readSeconds * 1000,
                best.objects ? best.readSeconds * 1e6 / best.objects : 0.0);
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes; the peak covers the whole process, all documents and runs
  // together.
  std::printf("peak RSS of the reading benchmark: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
