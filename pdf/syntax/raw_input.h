// The byte input a DocumentSource reads from: the open document's file at
// its current position. Implemented by the document class.
#pragma once

#include <cstddef>
#include <cstdint>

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

  // The input offset from which no "endstream" follows, once a stream of
  // unknown length was scanned to the end in vain: a later stream of unknown
  // length that starts there or beyond cannot end either, so that a damaged
  // file with many of them is read in one pass, not one pass each.
  int64_t noEndstreamFrom = INT64_MAX;
};
