// Authentication of an encrypted input with the empty password, before any
// of its pages are read.
#pragma once

class PDFInput;

// What the empty password gave.
enum class InputAccess {
  Opened,
  // Neither password is empty.
  PasswordNeeded,
  // The empty user password opens it, but its permissions forbid copying.
  CopyForbidden,
  // Its encryption dictionary cannot be read, or its cipher is one this
  // program does not decrypt.
  Unsupported,
};

// Opened when the input may be copied: the empty password opened it as
// owner, or as user when its permissions allow copying, and its strings and
// streams are in a cipher this program decrypts.
InputAccess OpenEncryptedInput(PDFInput& input);
// Whether OpenEncryptedInput opened the input.
bool AuthenticateInput(PDFInput& input);
