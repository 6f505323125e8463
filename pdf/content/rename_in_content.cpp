/*
 * Scans the content token by token and, at a name equal to an old name, works back from the read
 * position to where that name starts. Unchanged stretches and new names are gathered in a second
 * string, which replaces the buffer's bytes once the scan has ended. The overload for a single
 * name builds a one-element change list and goes through the same pass.
 */
#include "pdf/content/rename_in_content.h"

#include <cstring>
#include <string>

#include "base/diag.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_lexer.h"
#include "pdf/write/stream_buffer.h"

namespace {

// How much of the content a report of a doubtful rename shows.
constexpr int kContextBefore = 10;
constexpr int kContextLength = 40;

void ReportNonFontUse(const DynString& content, int noted, const char* oldName,
                      const DynString& token) {
  DiagPrintf("possibly changed non-font name (%s)\n", oldName);
  int from = noted > kContextBefore ? noted - kContextBefore : 0;
  int n = content.length() - from;
  if (n > kContextLength) n = kContextLength;
  DynString context(content.data() + from, n > 0 ? n : 0);
  DiagPrintf("stream is %10.40s\n", context.data());
  DiagPrintf("token is '%s'\n", token.data());
}

const NameChange* FindChange(const NameChange* changes, int count, const DynString& name) {
  for (int i = 0; i < count; ++i)
    if (changes[i].from.view() == name.view()) return &changes[i];
  return nullptr;
}

}  // namespace

void RenameInContent(StreamBuffer& buffer, const NameChange* changes, int count) {
  if (!changes || count <= 0) return;
  const DynString& content = buffer.bytes;
  const int length = content.length();
  MemorySource source(content.data(), length);
  PdfLexer lexer(&source, false, ' ');
  // A std::string grows geometrically; content can be megabytes long.
  std::string result;
  // Everything before copied is already in result, with its renames; the bytes from there on still
  // have to be appended.
  int copied = 0;
  bool changed = false;
  for (;;) {
    lexer.GetToken();
    if (lexer.type == TokEnd) break;
    if (lexer.type != TokName) continue;
    const NameChange* change = FindChange(changes, count, lexer.text);
    if (!change) continue;
    const int oldLength = change->from.length();
    // Taken before the two look-ahead tokens move the source on. In "/F1 12 Tf" the space after
    // the name has been read, so noted is 4, nameEnd 3 and slash 0.
    int noted = static_cast<int>(source.Position());
    if (noted > length) noted = length;
    // The byte that ended the name has been read, unless the content ended.
    int nameEnd = lexer.ch == 0 && source.AtEnd() ? noted : noted - 1;
    // Two tokens on: the Tf of a font selection. They are not examined as
    // names themselves.
    lexer.GetToken();
    lexer.GetToken();
    if (change->font && !(lexer.type == TokKeyword && lexer.text == "Tf"))
      ReportNonFontUse(content, noted, change->from.data(), lexer.text);
    int slash = nameEnd - oldLength;
    if (slash >= copied + 1 &&
        std::memcmp(content.data() + slash, change->from.data(), oldLength) != 0)
      --slash;
    // Only a spot whose bytes match the old name is replaced; otherwise the name stays as written.
    if (slash >= copied &&
        std::memcmp(content.data() + slash, change->from.data(), oldLength) == 0) {
      result.append(content.data() + copied, static_cast<size_t>(slash - copied));
      result.append(change->to.view());
      copied = slash + oldLength;
      changed = true;
    }
    if (lexer.type == TokEnd) break;
  }
  if (!changed) return;
  if (copied < length) result.append(content.data() + copied, static_cast<size_t>(length - copied));
  // content and source both look into buffer.bytes, so it is replaced only after the scan.
  buffer.bytes = DynString(result);
}

void RenameInContent(StreamBuffer& buffer, const char* oldName, const char* newName) {
  if (!oldName || !newName || oldName[0] != '/') return;
  NameChange change;
  change.from = DynString(oldName);
  change.to = DynString(newName);
  RenameInContent(buffer, &change, 1);
}
