// Where a password option takes its password from: the argument itself,
// the first line of a file, or an environment variable. The file and the
// variable keep it out of the process list that every user of the machine
// can read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pdf/security/secret_text.h"

enum class PasswordFrom { Text, File, Environment };

// Sets *password from value, read as `from` says; the reason when it cannot
// be read (the file is unreadable, the variable is not set). The reason
// names the file or the variable, never the password.
std::optional<std::string> ReadPassword(PasswordFrom from, std::string_view value,
                                        SecretText* password);
