// One object stream as it fills: the bytes of the objects it holds, one
// after the other, with each object's number and place; when it is full
// the whole becomes the Flate-compressed data of one stream object (the
// pairs of numbers and places first, then the objects).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/dyn_string.h"

class ObjectStreamWriter {
 public:
  // The place of an object in the stream fits the 12 low bits of an entry
  // of the output's offset table.
  static constexpr int kMaxObjects = 4095;
  // Clear keeps a body buffer up to this size for the next stream.
  static constexpr size_t kKeptBodyBytes = size_t{1} << 19;

  // Starts the next object (plain number); its bytes are appended to body().
  // Returns its index in the stream.
  int Begin(int number);
  // Takes the object begun last out again (it went elsewhere).
  void DropLast();
  std::string& body() { return m_body; }
  const std::string& body() const { return m_body; }
  int count() const { return static_cast<int>(m_entries.size()); }
  bool empty() const { return m_entries.empty(); }
  // Where the object begun last starts in body().
  size_t lastStart() const { return m_entries.empty() ? 0 : m_entries.back().offset; }

  // Puts objects that begin alike (their first bytes, digits aside: pages
  // with pages, outline items with outline items) next to each other for
  // Build, which compresses them better so; among alike ones the order
  // begun stays. Afterwards numberAt tells the new places.
  void SortAlike();
  // The number of the object at place `place` of the stream as Build
  // writes it.
  int numberAt(int place) const {
    return m_entries[static_cast<size_t>(m_order.empty() ? place : m_order[place])].number;
  }

  // The stream's data, compressed where that works, and the entries of its
  // dictionary but /Length: /Type /ObjStm /N /First and /Filter. False for
  // a stream without objects.
  bool Build(DynString& data, std::string& entries) const;
  // Empty again, keeping the buffers for the next stream.
  void Clear();

 private:
  struct Entry {
    int number;
    size_t offset;
  };
  // Bytes of the object at index in the body.
  size_t LengthOf(size_t index) const {
    return (index + 1 < m_entries.size() ? m_entries[index + 1].offset : m_body.size()) -
           m_entries[index].offset;
  }
  size_t At(size_t place) const {
    return m_order.empty() ? place : static_cast<size_t>(m_order[place]);
  }

  std::vector<Entry> m_entries;
  std::string m_body;
  // Indices of m_entries in the order written; empty for the order begun.
  std::vector<int> m_order;
};
