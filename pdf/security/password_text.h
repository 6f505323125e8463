// A password given as UTF-8, turned into the bytes a document's encryption
// takes: from revision 5 on the SASLprep form of the UTF-8, cut at 127
// bytes; before it, PDFDocEncoding.
#pragma once

#include <string_view>

#include "pdf/security/secret_text.h"

// Null on success, with the bytes in *prepared; else why the password
// cannot be given to a document of that revision (a text that never holds
// the password). stored asks for the strict form a new document stores,
// which also refuses characters that no Unicode version has assigned.
const char* PreparePassword(std::string_view utf8, int revision, bool stored, SecretText* prepared);
