// The digests of the form's named entries (FieldDigest), each under the
// number it was given. A form of many copies keeps one for every named kid
// of every copy: they live here in blocks of a fixed size, so that the list
// never holds an old and a new array at once while it grows, and an entry
// keeps a 32-bit number instead of the digest itself. Copies of one form
// filled alike give the same digests again and again: a digest met lately
// is found through a small table of fixed size and keeps its number, so
// that a hundred copies keep one digest for each field, not a hundred.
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
  // The table of digests met lately: a digest goes to one set of a few
  // ways; one that finds its set full takes a way from another digest,
  // which is kept again under a new number when it comes back. The table
  // never grows, and a form of distinct values costs it nothing more.
  static constexpr size_t kRecentWays = 4;
  static constexpr size_t kRecentSets = 2048;

  // The number under which the digest is kept; a digest equal to one kept
  // lately has that one's number.
  uint32_t Add(const FieldDigest::Value& digest);
  // The digest kept under a number handed out.
  const FieldDigest::Value& At(uint32_t id) const { return (*m_blocks[id / kBlock])[id % kBlock]; }
  // The digests kept, each once under its number.
  size_t size() const { return m_count; }
  void Clear();

  // The set of the table a digest goes to; its bytes are already a hash.
  static size_t RecentSet(const FieldDigest::Value& digest) {
    return (size_t{digest[0]} | size_t{digest[1]} << 8 | size_t{digest[2]} << 16) % kRecentSets;
  }

 private:
  using Block = std::array<FieldDigest::Value, kBlock>;
  std::vector<std::unique_ptr<Block>> m_blocks;
  size_t m_count = 0;
  // The number plus one of the digest last kept in each way of each set;
  // zero is none. Made with the first digest: a run without a form has none.
  struct Ways {
    std::array<uint32_t, kRecentWays> ids;
  };
  std::unique_ptr<std::array<Ways, kRecentSets>> m_recent;
};
