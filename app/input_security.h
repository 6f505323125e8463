// Authentication of an encrypted input, before any of its pages are read:
// with the password given for it, or else with the empty one.
#pragma once

#include <string>

class PDFInput;
class SecretText;

// What the password gave.
enum class InputAccess {
  Opened,
  // The password is neither of the input's.
  PasswordNeeded,
  // The user password opens it, but its permissions forbid copying.
  CopyForbidden,
  // Its encryption dictionary cannot be read, or its cipher is one this
  // program does not decrypt.
  Unsupported,
  // The password cannot be written the way the input's encryption takes
  // it (a character PDFDocEncoding lacks, one SASLprep refuses).
  PasswordUnusable,
  // The password opened it, but no catalog can be read from it.
  Unreadable,
};

// Whether a document whose permissions forbid copying is refused. A check
// of an output's structure reads it whatever its permissions say.
enum class CopyPermission { Honoured, Ignored };

// Opened when the input may be copied: the password (the empty one when
// password is null) opened it as owner, or as user when its permissions
// allow copying, and its strings and streams are in a cipher this program
// decrypts, and its catalog could then be read. The password, given as
// UTF-8, is prepared as the input's revision wants it. PasswordUnusable says
// why in *problem. With CopyPermission::Ignored, the user password opens
// it whatever its permissions.
InputAccess OpenEncryptedInput(PDFInput& input, const SecretText* password = nullptr,
                               std::string* problem = nullptr,
                               CopyPermission copy = CopyPermission::Honoured);
// Whether OpenEncryptedInput opened the input.
bool AuthenticateInput(PDFInput& input, const SecretText* password = nullptr);
