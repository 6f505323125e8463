// Lexer and parser over arbitrary bytes: the token stream with and without
// reference look-ahead, single values one after another, and indirect
// objects with their stream data, the latter once with a resolver that
// answers every indirect length with a number taken from the input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pdf/syntax/char_source.h"
#include "pdf/syntax/object_resolver.h"
#include "pdf/syntax/pdf_lexer.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"

namespace {

// Enough for any input libFuzzer hands us, small enough that a parser that
// stops advancing is caught as a hang rather than spinning for minutes.
constexpr int kMaxRounds = 1 << 20;

class ByteResolver : public ObjectResolver {
 public:
  ByteResolver(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  std::unique_ptr<PdfValue> ResolveObject(int objNum, int* foundNum) override {
    if (foundNum) *foundNum = objNum;
    auto value = std::make_unique<PdfValue>();
    value->kind = ValueKind::Integer;
    value->number = m_size ? m_data[static_cast<size_t>(objNum) % m_size] * 37 : 0;
    return value;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
};

void Tokens(const uint8_t* data, size_t size, bool resolveRefs) {
  MemorySource source(data, static_cast<int64_t>(size));
  PdfLexer lexer(&source, resolveRefs, ' ');
  for (int i = 0; i < kMaxRounds; ++i) {
    lexer.GetToken();
    if (lexer.type == TokEnd) break;
    (void)lexer.GenerationText();
  }
}

void Values(const uint8_t* data, size_t size) {
  MemorySource source(data, static_cast<int64_t>(size));
  PdfParser parser(&source, ' ', nullptr);
  for (int i = 0; i < kMaxRounds; ++i) {
    std::unique_ptr<PdfValue> value = parser.ParseNext();
    if (value) (void)value->Clone();
    if (parser.lexer.type == TokEnd) break;
  }
}

void Objects(const uint8_t* data, size_t size, ObjectResolver* resolver) {
  MemorySource source(data, static_cast<int64_t>(size));
  PdfParser parser(&source, ' ', resolver);
  for (int i = 0; i < kMaxRounds; ++i) {
    parser.ParseObject();
    std::unique_ptr<PdfValue> root = parser.TakeRoot();
    if (parser.lexer.type == TokEnd || source.AtEnd()) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Tokens(data, size, true);
  Tokens(data, size, false);
  Values(data, size);
  Objects(data, size, nullptr);
  ByteResolver resolver(data, size);
  Objects(data, size, &resolver);
  return 0;
}
