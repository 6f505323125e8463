/*
 * Keeps the arguments' text end to end in one store with just the end offsets in memory, and cuts
 * each one out again by index.
 */
#include "app/argument_list.h"

void ArgumentList::push_back(std::string_view text) {
  m_text.Append(text.data(), text.size());
  m_ends.push_back(m_text.size());
}

std::string ArgumentList::operator[](size_t i) const {
  if (i >= m_ends.size()) return std::string();
  // After "ab" and "cde" the ends are 2 and 5, so argument 1 starts at 2 and is 3 long.
  const int64_t start = i == 0 ? 0 : m_ends[i - 1];
  const size_t length = static_cast<size_t>(m_ends[i] - start);
  if (length == 0) return std::string();
  const char* bytes = m_text.Read(start, length);
  return bytes ? std::string(bytes, length) : std::string();
}

std::vector<std::string> ArgumentList::Copy() const {
  std::vector<std::string> all;
  all.reserve(size());
  for (size_t i = 0; i < size(); ++i) all.push_back((*this)[i]);
  return all;
}
