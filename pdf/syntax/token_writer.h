// The token layer every document writes through: tokens separated by single
// blanks, CR LF line ends, a line broken before a token that would pass
// column 75; and on top of it the value, dictionary, number and reference
// writers. References are translated through RefNum, which the output
// document overrides.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/dyn_string.h"
#include "base/failure.h"
#include "pdf/syntax/output_target.h"

class PdfValue;
class PdfDict;

class TokenWriter : public ReferenceTranslator, public ByteSink {
 public:
  static constexpr int kTagged = 10000000;  // output numbers travel as n + kTagged
  static constexpr int kLineWidth = 75;

  ~TokenWriter() override = default;

  // Identity outside an output document.
  int RefNum(int number, int /*row*/) override { return number; }
  // Raw output; null data or a negative length sets lastError to NullArgument.
  bool WriteBytes(const char* data, int length) override = 0;
  virtual bool WriteValue(const PdfValue* value, int mapIndex);

  bool WriteToken(const char* text);
  bool WriteToken(std::string_view text);
  bool WriteText(const DynString& text);
  bool NewLine();
  bool EndObj();
  bool WriteData(const char* data, int length) { return WriteBytes(data, length); }
  bool WriteInt(int n);
  bool WriteInt64(int64_t n);
  bool WriteReal(float x);
  bool WriteReference(int objNum, int mapIndex);
  bool WriteStringBytes(const DynString& bytes);
  bool WriteCString(const char* text);
  bool WriteDict(const PdfDict* dict, int mapIndex, bool brackets);

  // Copies errno into lastError when it is set.
  void StoreErrno();

  // Current output column; -1 until the file header has been written.
  int column = -1;
  ErrorState lastError;

 protected:
  // Writes the token, after a blank when `blank` is set; false when a write
  // failed. The output document puts both straight into its file block.
  virtual bool WriteSeparated(bool blank, std::string_view text);

 private:
  // StoreErrno, then false: the ending of every failed write.
  bool Failed();
  // Writes element and the integers that follow it in its array, laid out
  // as one WriteInt after another would lay them out, with few writes (the
  // widths of a font are hundreds of numbers); returns the first element
  // after them.
  const PdfValue* WriteIntegerRun(const PdfValue* element);
};
