#include "app/input_security.h"

#include <memory>

#include "pdf/security/security_handler.h"
#include "pdf/write/pdf_input.h"

namespace {
constexpr int kMayCopyContent = 16;  // permission bit 5
}

bool AuthenticateInput(PDFInput& input) {
  auto handler = std::make_unique<SecurityHandler>(&input);
  if (!handler->ReadEncryptDict() || !handler->Decryptable()) return false;
  bool ok = handler->SetOwnerPassword("");
  if (!ok && (handler->permissions() & kMayCopyContent)) ok = handler->SetUserPassword("");
  if (!ok) return false;
  input.reader.decryptor = std::move(handler);
  // The catalog was read before any key existed; read it again decrypted.
  input.ReloadCatalog();
  return true;
}
