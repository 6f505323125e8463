// Turns the tokens of one lexer into a value tree: single values (trailers,
// members of object streams) and whole indirect objects "N G obj ..." with
// their stream data, finding the real end of the data when the declared
// /Length is missing, indirect, too small or too large.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/syntax/pdf_lexer.h"
#include "pdf/syntax/raw_input.h"

class CharSource;
class ObjectResolver;
class PdfDict;
class PdfValue;
class StreamedArray;

class PdfParser {
 public:
  // Arrays and dictionaries nested deeper than this end the parse; the
  // innermost value becomes None.
  static constexpr int kMaxDepth = 500;
  // Data read for a stream whose length is unknown before it draws on the
  // input's allowance (EndstreamScans).
  static constexpr int kScanLimit = EndstreamScans::kFreeBytes;
  static constexpr int kTypeNameSize = 24;
  // A string token whose buffer grew past this is taken, not copied.
  static constexpr int kTakenStringBytes = 64 << 10;

  // resolver reads indirect /Length objects and collapses "N 0 R 0 R" runs;
  // without one, indirect lengths count as unknown.
  PdfParser(CharSource* source, char firstChar, ObjectResolver* resolver);
  virtual ~PdfParser();
  PdfParser(const PdfParser&) = delete;
  PdfParser& operator=(const PdfParser&) = delete;

  // All parse operations start at the current token and leave the token
  // after the parsed construct current.
  virtual void ParseValue(PdfValue* node);
  virtual void NextToken();
  virtual void OnName(PdfDict* dict);
  virtual void ParseAtom(PdfValue* node);
  virtual void ParseArray(PdfValue* node);
  virtual void ParseString(PdfValue* node);
  virtual void ParseDictionary(PdfValue* node);

  // Parses one indirect object into root; its object number, 0 when no
  // header was there or the stream data could not be read.
  int ParseObject();
  // Reads the next token and parses one value owned by the caller.
  std::unique_ptr<PdfValue> ParseNext();
  // The object number at the start of the current token, -1 if none.
  int ZRParseInputThisNumber();
  // Hands the object parsed by ParseObject to the caller.
  std::unique_ptr<PdfValue> TakeRoot() { return std::move(root); }

  PdfLexer lexer;
  // First characters of the /Type name of the last top-level dictionary.
  char typeName[kTypeNameSize + 1] = {};
  // The /Length value node of the object being parsed (inside root).
  PdfValue* m_lengthVal = nullptr;
  std::unique_ptr<PdfValue> root;
  int keySlot = -1;
  uint16_t generation = 0;
  // Stream data may stay in the source (see PdfValue::BorrowStream): only
  // for a source whose bytes outlive the values read.
  bool borrowStreams = false;

 private:
  class DataBuffer;

  // The elements from the current token to the closing bracket, behind
  // those node's chain holds (none).
  void ParseElements(PdfValue* node);
  // An array of the object's own dictionary that goes to sink.
  void ParseStreamedArray(PdfValue* node, StreamedArray& sink);
  void RestartSink();

  bool CanResolve() const;
  void RecordTypeName(const PdfValue* value);
  bool ReadStreamData();
  int DeclaredLength();
  bool ScanStreamData(DataBuffer& buffer, int length, int& dataLength);
  bool CopyStreamData(DataBuffer& buffer, int length, int& dataLength);
  bool BorrowStreamData(int length);
  void SetLength(int length);

  CharSource* m_source;
  ObjectResolver* m_resolver;
  int m_depth = 0;
};
