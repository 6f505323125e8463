#include "app/input_security.h"

#include <memory>

#include "pdf/security/security_handler.h"
#include "pdf/write/pdf_input.h"

namespace {
constexpr int kMayCopyContent = 16;  // permission bit 5
}

InputAccess OpenEncryptedInput(PDFInput& input) {
  auto handler = std::make_unique<SecurityHandler>(&input);
  if (!handler->ReadEncryptDict() || !handler->Decryptable()) return InputAccess::Unsupported;
  bool ok = handler->SetOwnerPassword("");
  if (!ok) {
    const bool mayCopy = (handler->permissions() & kMayCopyContent) != 0;
    // Tried even when copying is forbidden, only to tell why it is refused.
    ok = handler->SetUserPassword("");
    if (!ok) return InputAccess::PasswordNeeded;
    if (!mayCopy) return InputAccess::CopyForbidden;
  }
  input.reader.decryptor = std::move(handler);
  // The catalog was read before any key existed; read it again decrypted.
  input.ReloadCatalog();
  return InputAccess::Opened;
}

bool AuthenticateInput(PDFInput& input) {
  return OpenEncryptedInput(input) == InputAccess::Opened;
}
