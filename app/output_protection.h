// The encryption of an --encrypt output, made from the run's settings
// before the output exists.
#pragma once

#include <memory>
#include <string>

#include "pdf/security/output_encryption.h"

struct RunSettings;

// Null, with the line for standard error in *problem, when a password
// cannot be prepared (SASLprep refuses it, it is no UTF-8) or the system
// gives no random bytes. The passwords of the settings are wiped.
std::unique_ptr<OutputEncryption> MakeOutputEncryption(RunSettings& settings, std::string* problem);
