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
  std::vector<Entry> m_entries;
  std::string m_body;
};
