/*
 * Splits a content stream into operations by turning lexer tokens into nodes and gathering them as
 * operands until an operator arrives. m_end tracks the offset just past the last token, so that an
 * operation's text can be cut from the parser's copy of the bytes. Inline image data bypasses the
 * lexer: its end is found in the raw bytes, and the source and the lexer's look-ahead are then
 * moved past it.
 */
#include "pdf/content/content_parser.h"

#include "base/diag.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reals come from the lexer as keywords; operands must not be taken for
// operators.
bool LooksNumeric(const DynString& text) {
  if (text.empty()) return false;
  char c = text[0];
  if (IsDigit(c) || c == '.') return true;
  // A minus sign needs a digit or a point after it: "-.5" is a number, a lone "-" is not.
  return c == '-' && text.length() > 1 && (IsDigit(text[1]) || text[1] == '.');
}

bool IsOperator(const ContentOp& node) {
  return node.type == TokKeyword && !(node.text == "true") && !(node.text == "false") &&
         !(node.text == "null");
}

bool IsImageEnd(int c) {
  return c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

// The source is built on m_content's buffer and the lexer on m_source, so the members must stay
// declared in this order.
ContentParser::ContentParser(const char* bytes, int length)
    : m_content(bytes && length > 0 ? DynString(bytes, length) : DynString()),
      m_source(m_content.data(), m_content.length()),
      m_lexer(&m_source, false, ' ') {}

// For "q 1" the lexer has read the blank after "q", so the position is 2 and the token ends at 1.
int ContentParser::TokenEnd() {
  int64_t position = m_source.Position();
  // The lexer holds the byte after a token as its look-ahead, except after
  // a literal string and at the end of the content.
  bool holdsByte = !(m_lexer.type == TokString && !m_lexer.text.empty() && m_lexer.text[0] == '(');
  if (m_lexer.type == TokEnd || (m_lexer.ch == 0 && m_source.AtEnd())) holdsByte = false;
  if (holdsByte && position > 0) --position;
  if (position > m_content.length()) position = m_content.length();
  return static_cast<int>(position);
}

std::unique_ptr<ContentOp> ContentParser::ParseNode() {
  return ParseNodeAt(0);
}

std::unique_ptr<ContentOp> ContentParser::ParseNodeAt(int nesting) {
  if (m_stopped) return nullptr;
  m_lexer.GetToken();
  int type = m_lexer.type;
  if (type != TokEnd) m_end = TokenEnd();
  switch (type) {
    case TokEnd:
      m_stopped = true;
      return nullptr;
    case TokArrayEnd:
      return nullptr;
    case TokKeyword:
      if (m_lexer.text == "ID") return ReadInlineData();
      // Reals are given the integer type too, so that IsOperator does not end the operation at
      // them; the text keeps the number as written.
      if (LooksNumeric(m_lexer.text)) return std::make_unique<ContentOp>(TokInteger, m_lexer.text);
      return std::make_unique<ContentOp>(TokKeyword, m_lexer.text);
    case TokInteger:
    case TokName:
    case TokString:
    case TokDictBegin:
    case TokDictEnd:
      return std::make_unique<ContentOp>(type, m_lexer.text);
    case TokArrayBegin: {
      // Bounds the recursion: 64 arrays may be open at once, and the next "[" ends the parse.
      if (nesting >= kMaxArrayNesting) {
        DiagPrintf("unexpected token %d %s\n", type, m_lexer.text.data());
        m_stopped = true;
        return nullptr;
      }
      auto array = std::make_unique<ContentOp>(TokArrayBegin, m_lexer.text);
      // Null ends the array at its "]", but also at the end of the content or an error. In those
      // cases m_stopped makes the enclosing arrays end as well, and this one is returned with the
      // elements read so far.
      while (std::unique_ptr<ContentOp> element = ParseNodeAt(nesting + 1))
        array->operands.push_back(std::move(element));
      return array;
    }
    default:
      DiagPrintf("unexpected token %d %s\n", type, m_lexer.text.data());
      m_stopped = true;
      return nullptr;
  }
}

std::unique_ptr<ContentOp> ContentParser::ReadInlineData() {
  auto node = std::make_unique<ContentOp>();
  node->type = ContentOp::kInlineData;
  const char* bytes = m_content.data();
  const int length = m_content.length();
  int next = static_cast<int>(m_source.Position());
  if (next > length) next = length;
  // One blank separates ID from the data; any other delimiter the lexer
  // stopped at already belongs to the data.
  unsigned char held = m_lexer.ch;
  // A look-ahead of 0 means that no byte is held only at the end of the source; elsewhere it is a
  // real zero byte, which then counts as data.
  bool atEnd = held == 0 && m_source.AtEnd();
  int dataStart = next;
  if (!atEnd && next > 0 && held != ' ' && held != '\n' && held != '\r' && held != '\t' &&
      held != '\f')
    dataStart = next - 1;
  // The data ends at "EI" followed by a blank or a line end, or by the end
  // of the content.
  int close = length;
  for (int i = next; i + 1 < length; ++i) {
    if (bytes[i] == 'E' && bytes[i + 1] == 'I' && (i + 2 == length || IsImageEnd(bytes[i + 2]))) {
      close = i;
      break;
    }
  }
  // For "ID abEI Q", `next` is 3 and `close` is 5, so the data is "ab"; `resume` is 7, the blank
  // after EI.
  node->text = DynString(bytes + dataStart, close - dataStart);
  int resume = close < length ? close + 2 : length;
  // The byte after EI becomes the lexer's look-ahead.
  int consumed = resume < length ? resume + 1 : length;
  // The source has to be read forward to match the new look-ahead, otherwise the lexer would parse
  // image data as tokens.
  for (int i = next; i < consumed; ++i) m_source.GetChar();
  m_lexer.ch = resume < length ? static_cast<unsigned char>(bytes[resume]) : 0;
  m_end = resume;
  return node;
}

std::unique_ptr<ContentOp> ContentParser::NextOperation() {
  // ReadInlineData has already consumed the EI, so its operation is made up here without reading
  // anything and keeps a sourceOffset of -1.
  if (m_pendingEI) {
    m_pendingEI = false;
    auto ei = std::make_unique<ContentOp>(TokKeyword, DynString("EI"));
    ei->opName = DynString("EI");
    return ei;
  }
  int start = m_end;
  std::vector<std::unique_ptr<ContentOp>> operands;
  std::unique_ptr<ContentOp> op;
  for (;;) {
    std::unique_ptr<ContentOp> node = ParseNode();
    // Operands gathered without a following operator are dropped here.
    if (!node) return nullptr;
    if (node->type == ContentOp::kInlineData) {
      op = std::make_unique<ContentOp>();
      op->type = ContentOp::kInlineData;
      op->opName = DynString("ID");
      operands.push_back(std::move(node));
      m_pendingEI = true;
      break;
    }
    if (IsOperator(*node)) {
      op = std::move(node);
      op->opName = op->text;
      break;
    }
    operands.push_back(std::move(node));
  }
  op->operands = std::move(operands);
  const char* bytes = m_content.data();
  // The range runs from the end of the previous operation to the end of this one, trimmed at both
  // sides. In "q 1 0 0 RG" the second operation starts at 1, moves to 2 and gets the text "1 0 0
  // RG". After inline data m_end lies past EI, so that text includes it.
  int end = m_end;
  while (start < end && static_cast<unsigned char>(bytes[start]) < 33) ++start;
  while (end > start && static_cast<unsigned char>(bytes[end - 1]) <= 32) --end;
  op->text = DynString(bytes + start, end - start);
  op->sourceOffset = start;
  return op;
}
