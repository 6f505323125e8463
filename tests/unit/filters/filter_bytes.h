// The bytes of a string as the filters take them, and the text of what
// they give back.
#pragma once

#include <string>

#include "base/dyn_string.h"

namespace filter_test {

inline const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

inline std::string Text(const DynString& s) {
  return std::string(s.data(), s.length());
}

}  // namespace filter_test
