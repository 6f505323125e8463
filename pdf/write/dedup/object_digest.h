// The SHA-256 of an object's bytes as they are written, taken in pieces
// (a stream's dictionary, then its data). Two objects are the same object
// for the output when their digests are: a cryptographic digest of 256 bits
// makes a false match out of reach, so the bytes themselves need not be
// kept for a comparison.
#pragma once

#include <array>
#include <cstddef>

struct evp_md_ctx_st;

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
  evp_md_ctx_st* m_context;
  bool m_ok = false;
};
