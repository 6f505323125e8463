// A token writer that keeps what it is given in a string, for tests that
// look at the bytes a value or an object turns into.
#pragma once

#include <string>

#include "pdf/syntax/token_writer.h"

class TextTokenWriter : public TokenWriter {
 public:
  TextTokenWriter() { column = 0; }
  bool WriteBytes(const char* data, int length) override {
    text.append(data, static_cast<size_t>(length));
    return true;
  }
  std::string text;
};
