// A value kept as the text the output would write for it, and read back:
// how the form merge holds what it must keep until close without keeping
// the trees. References in the text are output numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/syntax/token_writer.h"

class PdfValue;

// A token writer that appends to a string, references translated on the
// way.
class TextWriter : public TokenWriter {
 public:
  TextWriter(std::string& out, ReferenceTranslator& translator);
  int RefNum(int number, int row) override;
  bool WriteBytes(const char* data, int length) override;

 protected:
  bool WriteSeparated(bool blank, std::string_view text) override;

 private:
  std::string& m_out;
  ReferenceTranslator& m_translator;
};

// The tree of a text written by a TextWriter, its references tagged as
// output numbers again; null when the text holds no dictionary.
std::unique_ptr<PdfValue> ParseValueText(const char* text, int64_t length);
