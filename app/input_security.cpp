/*
 * Opens an encrypted input: reads its encryption dictionary, prepares the password, tries it as
 * owner and then as user, and last reads the catalog through the decryptor. Until the handler is
 * moved into the input's reader it belongs to OpenEncryptedInput, so each refusal before that
 * leaves the reader's decryptor as it was.
 */
#include "app/input_security.h"

#include <memory>

#include "pdf/security/password_text.h"
#include "pdf/security/secret_text.h"
#include "pdf/security/security_handler.h"
#include "pdf/write/pdf_input.h"

namespace {
constexpr int kMayCopyContent = 16;  // permission bit 5
}

InputAccess OpenEncryptedInput(PDFInput& input, const SecretText* password, std::string* problem,
                               CopyPermission copy) {
  auto handler = std::make_unique<SecurityHandler>(&input);
  if (!handler->ReadEncryptDict() || !handler->Decryptable()) return InputAccess::Unsupported;
  SecretText prepared;
  if (password) {
    const char* wrong = PreparePassword(password->view(), handler->revision(), false, &prepared);
    if (wrong) {
      if (problem) *problem = wrong;
      return InputAccess::PasswordUnusable;
    }
  }
  // Without a password prepared is still empty, which is how the empty one gets tried.
  bool ok = handler->SetOwnerPassword(prepared.c_str());
  if (!ok) {
    const bool mayCopy = (handler->permissions() & kMayCopyContent) != 0;
    // Tried even when copying is forbidden, only to tell why it is refused.
    ok = handler->SetUserPassword(prepared.c_str());
    if (!ok) return InputAccess::PasswordNeeded;
    if (!mayCopy && copy == CopyPermission::Honoured) return InputAccess::CopyForbidden;
  }
  // Has to come before the move, which leaves handler null.
  handler->ForgetPasswords();
  input.reader.decryptor = std::move(handler);
  // Nothing but the encryption dictionary could be read before the key.
  if (!input.OpenDecrypted()) return InputAccess::Unreadable;
  return InputAccess::Opened;
}

bool AuthenticateInput(PDFInput& input, const SecretText* password) {
  return OpenEncryptedInput(input, password) == InputAccess::Opened;
}
