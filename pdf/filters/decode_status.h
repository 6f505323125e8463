// Outcome of one decoding filter, and the ceiling on what a single stream may
// decode to.
#pragma once

// A stream of a few kilobytes can claim gigabytes once inflated; nothing
// legitimate the program reads comes near this, so beyond it a stream is
// treated as unreadable rather than allowed to exhaust memory.
inline constexpr int kMaxDecodedLength = 256 * 1024 * 1024;

enum class DecodeStatus {
  kOk,         // the data ended normally (end marker or end of input)
  kTruncated,  // the input ran out before the end marker; everything decoded is kept
  kCorrupt,    // a fault stopped decoding; see each filter for what is kept
  kTooLarge,   // the output would pass the ceiling, or memory ran out; nothing is kept
};
