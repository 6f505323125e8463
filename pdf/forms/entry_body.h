// What a field entry holds of its dictionary, in one word: the dictionary
// itself while it is in memory, or where its text lies in the field
// store's file while it is set aside. An entry never needs both at once,
// and a form of many copies has hundreds of thousands of entries, nearly
// all of them set aside. A dictionary is aligned, so the lowest bit of the
// word tells a place from a dictionary.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/syntax/pdf_value.h"

class EntryBody {
 public:
  static constexpr int kOffsetBits = 33;
  static constexpr int kLengthBits = 23;
  static constexpr uint64_t kMaxOffset = (uint64_t{1} << kOffsetBits) - 1;
  static constexpr uint64_t kMaxLength = (uint64_t{1} << kLengthBits) - 1;

  EntryBody() = default;
  explicit EntryBody(std::unique_ptr<PdfValue> value) { Hold(std::move(value)); }
  ~EntryBody() { Release(); }
  EntryBody(const EntryBody&) = delete;
  EntryBody& operator=(const EntryBody&) = delete;

  // Holds the dictionary (null holds nothing), freeing the one it held or
  // forgetting the place.
  void Hold(std::unique_ptr<PdfValue> value) {
    Release();
    m_word = reinterpret_cast<uintptr_t>(value.release());
  }
  // Takes the dictionary out; null when it holds none or a place.
  std::unique_ptr<PdfValue> Take() {
    if (placed()) return nullptr;
    std::unique_ptr<PdfValue> value(held());
    m_word = 0;
    return value;
  }
  // Frees the dictionary and keeps the place instead; offset and length
  // below their limits.
  void Place(uint64_t offset, uint64_t length) {
    Release();
    m_word = offset << (kLengthBits + 1) | length << 1 | 1;
  }

  // Whether the word holds a place.
  bool placed() const { return (m_word & 1) != 0; }
  // The dictionary; null while it holds none or a place.
  PdfValue* held() const { return placed() ? nullptr : reinterpret_cast<PdfValue*>(m_word); }
  // The place; zero while it holds a dictionary.
  uint64_t offset() const { return placed() ? m_word >> (kLengthBits + 1) : 0; }
  uint64_t length() const { return placed() ? (m_word >> 1) & kMaxLength : 0; }

 private:
  void Release() {
    if (!placed()) std::unique_ptr<PdfValue>(reinterpret_cast<PdfValue*>(m_word)).reset();
    m_word = 0;
  }

  static_assert(alignof(PdfValue) >= 2, "the lowest bit of a dictionary's address is taken");
  static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "a place is a word");
  uintptr_t m_word = 0;
};
