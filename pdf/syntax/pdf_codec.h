// Conversions between PDF string and name syntax and raw bytes. Every
// routine clears its output first.
#pragma once

#include "base/dyn_string.h"

// PDF string ("(...)" or "<...>") or name ("/...") syntax to raw bytes. A
// UTF-16 text of Latin-1 characters comes back as single bytes. false (and
// an empty result) for any other text.
bool DecodeString(const char* text, int length, DynString& out);
// The syntax EncodeString writes: a literal string that lets octal escapes
// already in the bytes pass through, a literal string that keeps every
// backslash, or a hexadecimal string.
enum class StringSyntax { LiteralKeepingEscapes, Literal, Hex };
void EncodeString(const char* bytes, int length, DynString& out, StringSyntax syntax);
// "/" and the bytes, delimiters, blanks and non-ASCII bytes as "#hh".
void EncodeName(const char* bytes, int length, DynString& out);
// A text beginning with "/" loses it and has its "#hh" escapes decoded;
// any other text is copied unchanged.
void DecodeName(const char* text, DynString& out);
void DecodeName(const char* text, int length, DynString& out);
