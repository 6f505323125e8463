// Cuts PDF source text into tokens. After an integer it looks ahead for a
// second integer and R or obj, delivering "N G R" and "N G obj" as single
// tokens; the look-ahead can be switched off (content streams).
#pragma once

#include "base/dyn_string.h"

class CharSource;

enum PdfTokenType : int {
  TokInteger = 0,
  TokReference = 1,
  TokObjectHeader = 2,
  TokKeyword = 3,
  TokName = 4,
  TokArrayBegin = 5,
  TokArrayEnd = 6,
  TokString = 7,
  TokDictBegin = 9,
  TokDictEnd = 10,
  TokBackslash = 11,
  TokEnd = 13,
};

// The keywords around an indirect object, in the order of kKeywords.
enum class Keyword { Obj, EndObj, Stream, EndStream, Other };
Keyword KeywordIndex(const char* text);

class PdfLexer {
 public:
  // Where the generation number of a reference or object header starts in
  // the token text; the object number is the NUL-terminated text at 0.
  static constexpr int kGenerationOffset = 20;
  static constexpr int kReservedText = 1000;

  PdfLexer(CharSource* input, bool resolveReferences, char firstChar);
  PdfLexer(const PdfLexer&) = delete;
  PdfLexer& operator=(const PdfLexer&) = delete;

  void GetToken();
  // After an integer token that is no reference, with the blank behind it
  // in ch (what its scan leaves): takes the unsigned integers that follow in
  // the source's window into values (at most capacity), each only when the
  // token after it is an integer not followed by "R" or "o", so that none
  // of them can begin a reference or an object header. The lexer is then
  // left as the scan of the last one taken leaves it, and the next GetToken
  // reads on behind it; type and text still tell the token before the run.
  // 0 when none qualifies, and nothing has changed then. An array of widths
  // is hundreds of numbers, each otherwise scanned twice (once by the
  // look-ahead of the number before it).
  int TakeIntegerRun(int32_t* values, int capacity);
  // Takes a change of "CHECKPDF" in the environment into account for the
  // lexers made from now on.
  static void ReadTraceSetting();

  // For TokReference and TokObjectHeader: the object number's text.
  const char* NumberText() const { return text.data(); }
  // For TokReference and TokObjectHeader: the generation's text; empty for
  // any other token.
  const char* GenerationText() const;

  int type = TokEnd;
  DynString text;
  CharSource* source;
  unsigned char ch;
  bool trace = false;
  bool resolveRefs;

 private:
  static int& TraceSetting();
  void ScanToken();
  bool ScanInWindow();
  void EndOfInput();
  void Append(unsigned char c);
  void AppendRun(const unsigned char* bytes, int n);
  void ScanPlain(bool digitsOnly);
  void ScanNumber();
  void LookAhead();
  bool LookAheadInWindow(int firstLength);
  void ScanLiteralString();
  void ScanHexString();
};
