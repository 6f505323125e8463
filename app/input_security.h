// Authentication of an encrypted input with the empty password, before any
// of its pages are read.
#pragma once

class PDFInput;

// True when the input may be copied: the empty password opened it as owner,
// or as user when its permissions allow copying, and its strings and streams
// are in a cipher this program decrypts.
bool AuthenticateInput(PDFInput& input);
