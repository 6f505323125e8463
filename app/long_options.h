// The long options, "--name" and "--name=value", read among the global
// switches or in front of an input like the short options. Only the names
// listed here are options: every other argument that begins with "--"
// keeps the meaning it always had, the bookmark title of its input, and
// the reader is told so. A bad value stops the run before anything is
// written, with an exit code of its own (kExitBadOptionValue).
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct RunSettings;

// Standard error's line for an argument that looks like a long option but
// names none.
inline constexpr const char kNotAnOptionMessage[] =
    "mergepdf: \"%s\" is not an option; it is taken as a bookmark title\n";

// Where an option stands: among the global switches at the front, or in
// front of the input it belongs to.
enum class OptionPlace { Global, Input };

struct LongOptionRead {
  enum Outcome { NotAnOption, Applied, BadValue };
  Outcome outcome = NotAnOption;
  // BadValue: the whole line for standard error.
  std::string message;
};

// Reads `arg`, which begins with "--", as a long option of `place` and
// applies it to `settings`.
LongOptionRead ReadLongOption(std::string_view arg, OptionPlace place, RunSettings& settings);

// The line for a password of the output or --allow given without
// --encrypt, which would leave the output unprotected.
std::string NeedsEncryptMessage();

// The permission bits a --allow list grants; none for a list with a word
// that names no permission.
std::optional<unsigned> ParseAllowList(std::string_view list);

// The clockwise turn in degrees (0, 90, 180 or 270) that a --rotate value
// asks for: 90, 180, 270 or 0, each also with "+", or "-" for the other
// way; none for anything else.
std::optional<int> ParseRotation(std::string_view value);

// One line per long option for the help text: the option with its value,
// and what it does.
std::string LongOptionsHelp();
