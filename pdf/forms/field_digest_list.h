// The digests of the form's named entries (FieldDigest), each under the
// number it was given. A form of many copies keeps one for every named kid
// of every copy: they live here in blocks of a fixed size, so that the list
// never holds an old and a new array at once while it grows, and an entry
// keeps a 32-bit number instead of the digest itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/forms/field_digest.h"

class FieldDigestList {
 public:
  static constexpr size_t kBlock = 4096;

  // The number under which the digest is kept.
  uint32_t Add(const FieldDigest::Value& digest);
  // The digest kept under a number handed out.
  const FieldDigest::Value& At(uint32_t id) const { return (*m_blocks[id / kBlock])[id % kBlock]; }
  size_t size() const { return m_count; }
  void Clear();

 private:
  using Block = std::array<FieldDigest::Value, kBlock>;
  std::vector<std::unique_ptr<Block>> m_blocks;
  size_t m_count = 0;
};
