// In-memory stand-ins for a document's input and for the object reader the
// parser calls back into.
#pragma once

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pdf/syntax/char_source.h"
#include "pdf/syntax/object_resolver.h"
#include "pdf/syntax/pdf_lexer.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/raw_input.h"

// A file in memory. Reads deliver at most `chunk` bytes, so that tests can
// make the source refill at awkward places.
class MemoryInput : public RawInput {
 public:
  explicit MemoryInput(std::string bytes, int chunk = INT_MAX)
      : m_bytes(std::move(bytes)), m_chunk(chunk) {}

  int ReadRaw(unsigned char* buffer, int n) override {
    ++reads;
    int64_t rest = static_cast<int64_t>(m_bytes.size()) - position;
    if (n > m_chunk) n = m_chunk;
    if (n > rest) n = static_cast<int>(rest);
    if (n <= 0) return 0;
    std::memcpy(buffer, m_bytes.data() + position, static_cast<size_t>(n));
    position += n;
    return n;
  }
  bool InputAtEnd() override { return position >= static_cast<int64_t>(m_bytes.size()); }

  const std::string& bytes() const { return m_bytes; }

  int64_t position = 0;
  int reads = 0;

 private:
  std::string m_bytes;
  int m_chunk;
};

// A document that knows where its objects start; resolves objects the way
// the reading layer does: seek, parse with a fresh source and parser, and
// restore the input position.
class FakeDocument : public ObjectResolver {
 public:
  explicit FakeDocument(std::string bytes, int chunk = INT_MAX) : input(std::move(bytes), chunk) {
    // Every "N G obj" at a line start is an object's offset.
    const std::string& text = input.bytes();
    for (size_t at = 0; at < text.size(); ++at) {
      if (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') continue;
      int number = 0;
      size_t p = at;
      while (p < text.size() && text[p] >= '0' && text[p] <= '9')
        number = number * 10 + (text[p++] - '0');
      if (p > at && text.compare(p, 1, " ") == 0 && !offsets.count(number)) offsets[number] = at;
    }
  }

  std::unique_ptr<PdfValue> ResolveObject(int objNum, int* foundNum) override {
    ++resolves;
    *foundNum = 0;
    auto it = offsets.find(objNum);
    if (it == offsets.end()) return nullptr;
    int64_t saved = input.position;
    input.position = static_cast<int64_t>(it->second);
    DocumentSource objectSource(&input, input.position);
    PdfParser objectParser(&objectSource, ' ', this);
    *foundNum = objectParser.ParseObject();
    std::unique_ptr<PdfValue> value = objectParser.TakeRoot();
    input.position = saved;
    return value;
  }

  // Parses the object at the offset of objNum (or at 0) with this document
  // as resolver; the parser stays available for inspection.
  int Parse(int objNum = -1, bool borrowStreams = false) {
    input.position = objNum < 0 ? 0 : static_cast<int64_t>(offsets[objNum]);
    source = std::make_unique<DocumentSource>(&input, input.position);
    parser = std::make_unique<PdfParser>(source.get(), ' ', this);
    parser->borrowStreams = borrowStreams;
    return parser->ParseObject();
  }

  PdfValue* root() const { return parser->root.get(); }
  std::string Data() const {
    PdfValue* r = root();
    return r && r->HasStream() ? std::string(r->StreamBytes(), static_cast<size_t>(r->StreamSize()))
                               : std::string();
  }

  MemoryInput input;
  std::map<int, size_t> offsets;
  int resolves = 0;
  std::unique_ptr<DocumentSource> source;
  std::unique_ptr<PdfParser> parser;
};

struct Token {
  int type;
  std::string text;
  bool operator==(const Token& other) const = default;
};

// Every token up to and including the first TokEnd. References and object
// headers read "number|generation".
inline std::vector<Token> Tokens(CharSource& source, bool resolveRefs = true, size_t limit = 1000) {
  PdfLexer lexer(&source, resolveRefs, ' ');
  std::vector<Token> tokens;
  while (tokens.size() < limit) {
    lexer.GetToken();
    std::string text(lexer.text.view());
    if (lexer.type == TokReference || lexer.type == TokObjectHeader)
      text = std::string(lexer.NumberText()) + "|" + lexer.GenerationText();
    tokens.push_back({lexer.type, text});
    if (lexer.type == TokEnd) break;
  }
  return tokens;
}

inline std::vector<Token> Tokens(const std::string& text, bool resolveRefs = true) {
  MemorySource source(text.data(), static_cast<int64_t>(text.size()));
  return Tokens(source, resolveRefs);
}

inline std::ostream& operator<<(std::ostream& out, const Token& token) {
  return out << "{" << token.type << ", \"" << token.text << "\"}";
}
