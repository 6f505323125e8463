// Parses a content stream into operations, one at a time: the operands
// collected up to an operator, with the exact source text of the operation.
// An inline image comes as three operations: BI, then ID with the image
// dictionary's keys and values and the data as operands, then EI.
#pragma once

#include <memory>

#include "base/dyn_string.h"
#include "pdf/content/content_op.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_lexer.h"

class ContentParser {
 public:
  // Arrays nested deeper than this end the parse; real content nests one or
  // two levels.
  static constexpr int kMaxArrayNesting = 64;

  // The bytes are copied.
  ContentParser(const char* bytes, int length);
  explicit ContentParser(const DynString& content)
      : ContentParser(content.data(), content.length()) {}
  ContentParser(const ContentParser&) = delete;
  ContentParser& operator=(const ContentParser&) = delete;

  // The next operation, or null at the end of the content or at the first
  // token that cannot be placed.
  std::unique_ptr<ContentOp> NextOperation();
  // The next operand node; null at the end, at a "]" and after an error.
  std::unique_ptr<ContentOp> ParseNode();

 private:
  std::unique_ptr<ContentOp> ParseNodeAt(int nesting);
  std::unique_ptr<ContentOp> ReadInlineData();
  // Offset just past the last token read.
  int TokenEnd();

  DynString m_content;
  MemorySource m_source;
  PdfLexer m_lexer;
  bool m_pendingEI = false;
  bool m_stopped = false;
  int m_end = 0;
};
