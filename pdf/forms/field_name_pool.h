// The raw /T texts of the form's entries, each kept once. A form of many
// copies of one form repeats a few thousand names hundreds of thousands of
// times: an entry holds the number of its name here instead of a string.
// The table is open-addressed over the numbers, by a hash of the text; a
// hash that two texts share is told apart by their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FieldNamePool {
 public:
  using Hash = uint32_t (*)(std::string_view text);

  // The hash is given only where a test wants texts to collide.
  explicit FieldNamePool(Hash hash = &DefaultHash) : m_hash(hash) {}

  // The number of text, the same for every equal text.
  uint32_t Intern(std::string_view text);
  // Whether a text equal to text has a number.
  bool Contains(std::string_view text) const;
  // The text a number stands for; empty for a number not handed out.
  std::string_view Text(uint32_t id) const;
  size_t size() const { return m_spans.size(); }
  void Clear();

  static uint32_t DefaultHash(std::string_view text);

 private:
  void Grow();

  struct Span {
    uint32_t offset;
    uint32_t length;
    uint32_t hash;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  Hash m_hash;
  std::string m_texts;
  std::vector<Span> m_spans;
  // Slots hold numbers (kEmpty for none); the size is a power of two.
  std::vector<uint32_t> m_slots;
};
