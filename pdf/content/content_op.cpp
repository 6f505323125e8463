/*
 * Builds content text token by token, adding a blank only where needed; a null C string changes
 * nothing, an empty one may still add the blank.
 */
#include "pdf/content/content_op.h"

namespace {

bool NeedsBlank(const DynString& text) {
  if (text.empty()) return false;
  char last = text[text.length() - 1];
  return last != '\n' && last != '\r' && last != ' ';
}

}  // namespace

void AppendToken(DynString& text, const char* token) {
  if (!token) return;
  if (NeedsBlank(text)) text.AppendChar(' ');
  text.Append(token);
}

void AppendToken(DynString& text, const DynString& token) {
  if (NeedsBlank(text)) text.AppendChar(' ');
  text.Append(token);
}
