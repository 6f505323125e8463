// The output's ID tree: each element identifier of the copied elements with
// the element it names. An identifier that an earlier input's element took
// already is left out, so that every identifier names one element.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

class PdfOutput;

class IdTree {
 public:
  // False, changing nothing, when the identifier is taken; element is a
  // tagged output number.
  bool Add(std::string_view id, int element);
  bool empty() const { return m_ids.empty(); }

  // Writes the name tree in byte order of the identifiers; returns the
  // plain number of its root, 0 when empty. The tree is empty afterwards.
  int Write(PdfOutput& output);

 private:
  std::unordered_map<std::string, int> m_ids;
};
