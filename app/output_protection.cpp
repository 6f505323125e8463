#include "app/output_protection.h"

#include "app/switches.h"
#include "pdf/security/password_text.h"
#include "pdf/security/secret_text.h"

std::unique_ptr<OutputEncryption> MakeOutputEncryption(RunSettings& settings,
                                                       std::string* problem) {
  SecretText user;
  SecretText owner;
  const char* wrong = PreparePassword(settings.UserPassword.view(), 6, true, &user);
  const char* which = "--user-password";
  if (!wrong) {
    which = "--owner-password";
    wrong = PreparePassword(settings.OwnerPassword.view(), 6, true, &owner);
  }
  settings.UserPassword.Clear();
  settings.OwnerPassword.Clear();
  if (wrong) {
    *problem = std::string("mergepdf: bad value for ") + which + ": " + wrong + "\n";
    return nullptr;
  }
  auto encryption = std::make_unique<OutputEncryption>();
  if (!encryption->Setup(user.view(), owner.view(), settings.AllowedPermissions)) {
    *problem = "mergepdf: --encrypt: the system's random source or cipher library failed\n";
    return nullptr;
  }
  return encryption;
}
