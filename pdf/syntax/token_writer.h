// The token layer every document writes through: tokens separated by single
// blanks, CR LF line ends, a line broken before a token that would pass
// column 75; and on top of it the value, dictionary, number and reference
// writers. References are translated through RefNum, which the output
// document overrides.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/dyn_string.h"
#include "pdf/syntax/error_slot.h"
#include "pdf/syntax/output_cipher.h"
#include "pdf/syntax/output_target.h"

class PdfValue;
class PdfDict;

class TokenWriter : public ReferenceTranslator, public ByteSink, public virtual ErrorSlot {
 public:
  static constexpr int kTagged = 10000000;  // output numbers travel as n + kTagged
  static constexpr int kLineWidth = 75;
  // What NewLine writes, always from here: a writer with a tight layout
  // knows a line end by its address and leaves it out.
  static constexpr char kLineEnd[] = "\r\n";

  ~TokenWriter() override = default;

  // Identity outside an output document.
  int RefNum(int number, int /*row*/) override { return number; }
  // Raw output; null data or a negative length sets lastError to NullArgument.
  bool WriteBytes(const char* data, int length) override = 0;
  virtual bool WriteValue(const PdfValue* value, int mapIndex);

  // Inline, so that the length of a literal token is known where it is
  // written.
  bool WriteToken(const char* text) {
    return text ? WriteToken(std::string_view(text)) : NullToken();
  }
  // Every token of every copied object passes here: inline, so that the
  // common case costs no call of its own.
  bool WriteToken(std::string_view text) {
    const int length = static_cast<int>(text.size());
    if (column > 0 && column + length > kLineWidth && !NewLine()) return false;
    const bool blank = column > 0;
    if (!WriteSeparated(blank, text)) return Failed();
    column += length + (blank ? 1 : 0);
    return true;
  }
  bool WriteText(const DynString& text);
  bool NewLine();
  virtual bool EndObj();
  bool WriteData(const char* data, int length) { return WriteBytes(data, length); }
  bool WriteInt(int n);
  bool WriteInt64(int64_t n);
  bool WriteReal(float x);
  virtual bool WriteReference(int objNum, int mapIndex);
  bool WriteStringBytes(const DynString& bytes);
  // A string token the program spells out itself, "(...)" or "<...>":
  // written as it is, or decoded and encrypted while a cipher is installed.
  bool WriteStringToken(std::string_view token);
  bool WriteCString(const char* text);
  bool WriteDict(const PdfDict* dict, int mapIndex, bool brackets);

  // The cipher of every string written from here on; null (the default)
  // writes them as they are. An object written into an object stream is
  // written with none, as the stream is encrypted as a whole. Returns the
  // one installed before.
  OutputCipher* SetStringCipher(OutputCipher* cipher) {
    OutputCipher* was = m_strings;
    m_strings = cipher;
    return was;
  }
  OutputCipher* stringCipher() const { return m_strings; }

  // Tight layout: no line ends, a blank only between two tokens that would
  // otherwise run together. The writer that sees the previous byte decides
  // on the blank (see NeedsBlank) and drops what NewLine writes. For objects inside a compressed
  // object stream, which no one reads by lines: every byte saved there is a byte less to compress.
  // Off by default.
  void SetTight(bool on) { m_tight = on; }
  bool tight() const { return m_tight; }
  // Whether a blank must stand between a token ending in `last` and one
  // beginning with `first` for a reader to see two tokens.
  static bool NeedsBlank(char last, char first) { return TakesIn(last) && IsRegular(first); }
  // Whether a token ending in `last` takes in the regular characters that
  // follow it: a regular character, or the name of no characters, "/",
  // which ends in a delimiter.
  static bool TakesIn(char last) { return IsRegular(last) || last == '/'; }
  // Not white space and not a delimiter.
  static bool IsRegular(char c);

  // Current output column; -1 until the file header has been written.
  int column = -1;

 protected:
  // Writes the token, after a blank when `blank` is set; false when a write
  // failed. The output document puts both straight into its file block.
  virtual bool WriteSeparated(bool blank, std::string_view text);

 private:
  // StoreErrno, then false: the ending of every failed write.
  bool Failed();
  // Sets lastError to NullArgument for a null token; false.
  bool NullToken();
  // The bytes through m_strings, as a hexadecimal string.
  bool WriteEncryptedString(const char* bytes, int length);
  // Writes element and the integers that follow it in its array, laid out
  // as one WriteInt after another would lay them out, with few writes (the
  // widths of a font are hundreds of numbers); returns the first element
  // after them.
  const PdfValue* WriteIntegerRun(const PdfValue* element);
  // The same in the tight layout.
  const PdfValue* WriteTightIntegerRun(const PdfValue* element);

  OutputCipher* m_strings = nullptr;
  bool m_tight = false;
};
