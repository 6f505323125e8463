// The run's arguments, in order. A calling program may pass a million of
// them through control files, so their text is set aside in a spill file
// (written and read back in large blocks) and only where each one ends is
// kept in memory. The run reads them front to back, a few at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/spill_file.h"

class ArgumentList {
 public:
  void push_back(std::string_view text);
  size_t size() const { return m_ends.size(); }
  bool empty() const { return m_ends.empty(); }
  // A copy of argument i (empty when it cannot be read back).
  std::string operator[](size_t i) const;
  std::string back() const { return (*this)[size() - 1]; }
  // All of them, for a look at the whole list.
  std::vector<std::string> Copy() const;

 private:
  mutable SpillFile m_text;
  std::deque<int64_t> m_ends;  // where each argument's text ends
};
