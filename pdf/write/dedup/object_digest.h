// The SHA-256 of an object's bytes as they are written, taken in pieces
// (a stream's dictionary, then its data). Two objects are the same object
// for the output when their digests are: a cryptographic digest (of which
// the table keeps 128 bits) makes a false match out of reach, so the bytes
// themselves need not be kept for a comparison.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

class ObjectDigest {
 public:
  using Value = std::array<unsigned char, 32>;

  ObjectDigest();
  ~ObjectDigest();
  ObjectDigest(const ObjectDigest&) = delete;
  ObjectDigest& operator=(const ObjectDigest&) = delete;

  // Starts a new message.
  void Reset();
  void Update(const char* data, size_t length);
  // False when the library failed anywhere since Reset; the digest is then
  // not to be used.
  bool Final(Value& digest);

 private:
  struct Context;
  std::unique_ptr<Context> m_context;
  bool m_ok = false;
};
