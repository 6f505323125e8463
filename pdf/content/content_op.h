// One node of a parsed content stream: an operand (number, name, string,
// keyword, array, inline image data) or a whole operation, which carries
// its operator and the exact source text it was parsed from, so that a
// rewriter can pass operations through unchanged.
#pragma once

#include <memory>
#include <vector>

#include "base/dyn_string.h"

class ContentOp {
 public:
  // Node type of inline image data; other nodes carry the lexer's token type.
  static constexpr int kInlineData = 12;

  ContentOp() = default;
  ContentOp(int nodeType, DynString nodeText) : type(nodeType), text(std::move(nodeText)) {}
  ContentOp(const ContentOp&) = delete;
  ContentOp& operator=(const ContentOp&) = delete;

  int type = 0;
  // A token's text; for an operation the source text of the whole operation.
  DynString text;
  // For an operation: its operator keyword ("ID" for an inline image).
  DynString opName;
  // Operands in order; for an array node its elements.
  std::vector<std::unique_ptr<ContentOp>> operands;
  // Offset of the operation's first non-blank byte in the content; -1 when
  // it does not come from the source.
  int sourceOffset = -1;
};

// Appends a token to text being built, with a blank before it unless the
// text is empty or already ends with a blank or a line end.
void AppendToken(DynString& text, const char* token);
void AppendToken(DynString& text, const DynString& token);
