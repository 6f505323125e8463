// The byte input a DocumentSource reads from: the open document's file at
// its current position. Implemented by the document class.
#pragma once

#include <cstddef>
#include <cstdint>

// What the scans for the end of streams of unknown length have learnt about
// one input, so that a damaged file with many such streams costs one pass
// over it, not one pass per stream.
struct EndstreamScans {
  // Scanning further than this for one stream draws on the allowance.
  static constexpr int kFreeBytes = 32000;
  // Bytes past the first kFreeBytes that all the scans of an input may take
  // together; beyond it a stream of unknown length ends the read of its
  // object, as every one did past kFreeBytes before.
  static constexpr int64_t kAllowance = int64_t{256} << 20;

  // The input offset from which no "endstream" follows, once a scan from
  // there reached the end in vain: a later stream that starts there or
  // beyond cannot end either.
  int64_t noEndstreamFrom = INT64_MAX;
  int64_t bytesPastFree = 0;
};

class RawInput {
 public:
  virtual ~RawInput() = default;
  // Reads up to n bytes at the current input position; 0 at the end.
  virtual int ReadRaw(unsigned char* buffer, int n) = 0;
  virtual bool InputAtEnd() = 0;
  // The bytes from the current input position to the end, when the whole
  // input is in memory; null when it must be read with ReadRaw. The view
  // must stay valid while the input is open; the position does not move.
  virtual const unsigned char* InputView(int64_t* available) {
    *available = 0;
    return nullptr;
  }
  // n bytes of the view at from were read and are not needed again soon.
  virtual void LetGoOfView(const unsigned char* /*from*/, size_t /*n*/) {}

  EndstreamScans endstreamScans;
};
