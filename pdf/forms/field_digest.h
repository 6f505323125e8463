// What a field holds itself, as a digest: its name, type, flags, value,
// default value, options, selection, and a widget's state, with what their
// references lead to. Two fields of one name whose digests agree join
// without losing anything, and then their kids of one name are compared in
// turn. The digest, SHA-256 truncated to 128 bits, stands in for the values
// so that they need not be kept for the comparison. A value too large to
// digest (megabytes, or thousands of references), or one the library failed
// to digest, gets a digest that matches no other field's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pdf/write/dedup/object_digest.h"

class PDFInput;
class PdfValue;

class FieldDigest {
 public:
  using Value = std::array<unsigned char, 16>;

  FieldDigest();
  ~FieldDigest();
  FieldDigest(const FieldDigest&) = delete;
  FieldDigest& operator=(const FieldDigest&) = delete;

  // The digest of what the field holds itself, given its dictionary as
  // source has it. Its kids are compared on their own when the fields
  // have joined.
  Value Of(PDFInput& source, const PdfValue& dict);

 private:
  ObjectDigest m_sha;
  std::string m_buffer;
  // Fields whose values could not be digested, each given a digest of its
  // own.
  uint64_t m_givenUp = 0;
};
