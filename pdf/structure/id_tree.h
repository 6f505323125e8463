// The output's ID tree: each element identifier of the copied elements with
// the element it names. An identifier that an earlier input's element took
// already is left out, so that every identifier names one element.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PdfOutput;

class IdTree {
 public:
  // Element is a tagged output number. An identifier added before keeps
  // its element; the later one is dropped when the tree is written.
  void Add(std::string_view id, int element);
  bool empty() const { return m_entries.empty(); }

  // Writes the name tree in byte order of the identifiers; returns the
  // plain number of its root, 0 when empty. The tree is empty afterwards.
  int Write(PdfOutput& output);

 private:
  // An identifier's bytes in m_bytes. Kept as offsets into one buffer: a
  // document may give every one of its elements an identifier.
  struct Entry {
    uint32_t offset;
    uint32_t length;
    int element;
  };
  std::string_view IdOf(const Entry& entry) const {
    return std::string_view(m_bytes).substr(entry.offset, entry.length);
  }

  std::string m_bytes;
  std::vector<Entry> m_entries;
};
