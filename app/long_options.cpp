/*
 * Recognises, checks and applies the long options from one table. ReadLongOption splits the
 * argument at its first "=", finds the row in kLongOptions, checks place and value, and calls the
 * row's apply function, which changes RunSettings or returns a reason that Bad turns into the
 * message. LongOptionsHelp prints the same table, so a new row is parsed and listed in the help at
 * once. ParseAllowList and ParseRotation only interpret a value and touch no settings.
 */
#include "app/long_options.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/password_source.h"
#include "app/switches.h"
#include "base/failure.h"

namespace {

// Sets what a value asks for; the reason when the value cannot be taken.
using ApplyValue = std::optional<std::string> (*)(std::string_view value, RunSettings& settings);

// One row of kLongOptions. The apply functions keep to one rule: when they return a reason, they
// have left the settings as they were.
struct LongOption {
  std::string_view name;
  OptionPlace place;
  // Shown in the help text and in the message for a missing value; empty
  // for an option that takes none.
  std::string_view valueName;
  // Lines are broken by hand with "\n" but not indented; LongOptionsHelp adds the indentation.
  std::string_view help;
  ApplyValue apply;
};

std::string Quoted(std::string_view value) {
  return "\"" + std::string(value) + "\"";
}

std::optional<std::string> ApplyRotation(std::string_view value, RunSettings& settings) {
  std::optional<int> degrees = ParseRotation(value);
  // Tests the optional and not the number, so a turn of 0 is accepted.
  if (!degrees) return Quoted(value) + " (90, 180, 270 or -90)";
  settings.Rotation = *degrees;
  return std::nullopt;
}

// The values of --forms; a new way of joining forms is one more row.
constexpr std::pair<std::string_view, FormsMode> kFormsModes[] = {
    {"merge", FormsMode::Merge},
    {"rename", FormsMode::Rename},
    {"flatten", FormsMode::Flatten},
};

// The list of names grows while the search goes on, so it is complete just when no row matched:
// "x" gives the reason "x" (merge, rename, flatten).
std::optional<std::string> ApplyForms(std::string_view value, RunSettings& settings) {
  std::string names;
  for (const auto& [name, mode] : kFormsModes) {
    if (value == name) {
      settings.Forms = mode;
      return std::nullopt;
    }
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  return Quoted(value) + " (" + names + ")";
}

// Which setting a password goes to. It is a template argument of ApplyPassword, as the source is,
// so that each combination becomes a function of the type ApplyValue and fits into a table row.
enum class PasswordFor { Input, User, Owner };

// The value of one password option, read from where its name says; the
// message names the file or variable, never the password.
template <PasswordFor kFor, PasswordFrom kFrom>
std::optional<std::string> ApplyPassword(std::string_view value, RunSettings& settings) {
  SecretText password;
  // Read into a local first, so that a failed read does not disturb a password set earlier.
  if (std::optional<std::string> wrong = ReadPassword(kFrom, value, &password)) return wrong;
  if constexpr (kFor == PasswordFor::Input) {
    settings.InputPassword = std::move(password);
  } else {
    (kFor == PasswordFor::User ? settings.UserPassword : settings.OwnerPassword) =
        std::move(password);
    // Only notes that protection was asked for. --encrypt may still follow among the switches, so
    // its absence cannot be judged here.
    settings.OutputProtectionGiven = true;
  }
  return std::nullopt;
}

std::optional<std::string> ApplyEncrypt(std::string_view, RunSettings& settings) {
  settings.EncryptOutput = true;
  return std::nullopt;
}

std::optional<std::string> ApplyAllow(std::string_view value, RunSettings& settings) {
  std::optional<unsigned> granted = ParseAllowList(value);
  if (!granted)
    return Quoted(value) +
           " (a comma list of print, print-low, modify, copy, accessibility, annotate, form, "
           "assemble, or all or none)";
  settings.AllowedPermissions = *granted;
  settings.OutputProtectionGiven = true;
  return std::nullopt;
}

std::optional<std::string> ApplyCompact(std::string_view /*value*/, RunSettings& settings) {
  settings.Compact = true;
  return std::nullopt;
}

// Every long option the program knows. The help text lists them from here;
// the README and the manual page list them too, by hand.
constexpr LongOption kLongOptions[] = {
    {"rotate", OptionPlace::Input, "ANGLE",
     "turn each page of this input clockwise by ANGLE: 90, 180,\n"
     "270 or -90 (also +90), added to the page's own rotation",
     ApplyRotation},
    {"password", OptionPlace::Input, "TEXT",
     "the password of this input, tried as its owner password,\n"
     "then as its user password; for this input only",
     ApplyPassword<PasswordFor::Input, PasswordFrom::Text>},
    {"password-file", OptionPlace::Input, "PATH", "as --password, the first line of the file PATH",
     ApplyPassword<PasswordFor::Input, PasswordFrom::File>},
    {"password-env", OptionPlace::Input, "NAME",
     "as --password, the value of the environment variable NAME",
     ApplyPassword<PasswordFor::Input, PasswordFrom::Environment>},
    {"encrypt", OptionPlace::Global, "",
     "encrypt the output with AES-256 (revision 6 of the\n"
     "standard security handler)",
     ApplyEncrypt},
    {"user-password", OptionPlace::Global, "TEXT",
     "with --encrypt, the password that opens the output with the\n"
     "permissions of --allow; none: the empty one, anyone opens it",
     ApplyPassword<PasswordFor::User, PasswordFrom::Text>},
    {"user-password-file", OptionPlace::Global, "PATH",
     "as --user-password, the first line of the file PATH",
     ApplyPassword<PasswordFor::User, PasswordFrom::File>},
    {"user-password-env", OptionPlace::Global, "NAME",
     "as --user-password, the value of the variable NAME",
     ApplyPassword<PasswordFor::User, PasswordFrom::Environment>},
    {"owner-password", OptionPlace::Global, "TEXT",
     "with --encrypt, the password that opens the output with every\n"
     "permission; none: a random one that nobody knows, so that the\n"
     "permissions of --allow hold",
     ApplyPassword<PasswordFor::Owner, PasswordFrom::Text>},
    {"owner-password-file", OptionPlace::Global, "PATH",
     "as --owner-password, the first line of the file PATH",
     ApplyPassword<PasswordFor::Owner, PasswordFrom::File>},
    {"owner-password-env", OptionPlace::Global, "NAME",
     "as --owner-password, the value of the variable NAME",
     ApplyPassword<PasswordFor::Owner, PasswordFrom::Environment>},
    {"allow", OptionPlace::Global, "LIST",
     "with --encrypt, what the user password permits: a comma\n"
     "list of print, print-low, modify, copy, accessibility,\n"
     "annotate, form, assemble, or all (the default) or none",
     ApplyAllow},
    {"compact", OptionPlace::Global, "",
     "write a smaller file: objects in object streams, a\n"
     "cross-reference stream, streams without a filter\n"
     "compressed, identical objects written once (PDF 1.5)",
     ApplyCompact},
    {"forms", OptionPlace::Global, "MODE",
     "how the inputs' forms come together: merge (the\n"
     "default: fields of one name join when that loses no\n"
     "value, else the later one is renamed Name#2, ...),\n"
     "rename (a later input's field whose name is taken is\n"
     "always renamed) or flatten (each widget a viewer shows\n"
     "is drawn into its page; no form is written)",
     ApplyForms},
};

// Names are compared whole and by case, so "rot" does not find "rotate". The pointer leads into
// the constant table and stays valid for the whole run.
const LongOption* Find(std::string_view name) {
  for (const LongOption& option : kLongOptions)
    if (option.name == name) return &option;
  return nullptr;
}

LongOptionRead Bad(std::string_view name, const std::string& detail) {
  // A string_view need not end in a zero, which the %s of the format requires, hence the copy.
  const std::string option(name);
  const int size =
      std::snprintf(nullptr, 0, kBadOptionValueMessage, option.c_str(), detail.c_str());
  std::string message(static_cast<size_t>(size > 0 ? size : 0), '\0');
  // The size passed is one more than the string's, as snprintf counts the closing zero; that zero
  // lands on the string's own terminator.
  std::snprintf(message.data(), message.size() + 1, kBadOptionValueMessage, option.c_str(),
                detail.c_str());
  return {LongOptionRead::BadValue, std::move(message)};
}

}  // namespace

LongOptionRead ReadLongOption(std::string_view arg, OptionPlace place, RunSettings& settings) {
  if (!arg.starts_with("--")) return {};
  std::string_view body = arg.substr(2);
  const size_t equals = body.find('=');
  // Without a "=", equals is npos and the name is the whole body. Only the first "=" splits, so
  // "--password=a=b" has the value "a=b".
  std::string_view name = body.substr(0, equals);
  const LongOption* option = Find(name);
  if (!option) return {};
  if (option->place != place) {
    // A per-input option at the front ends the global scan and is read by
    // the first input's. A global one in front of a later input comes too
    // late to be honoured: it stops the run rather than become a title.
    if (place == OptionPlace::Global) return {};
    return Bad(name, "it stands among the global switches, before the first input's options");
  }
  if (option->valueName.empty()) {
    // The "=" alone is refused, so "--encrypt=" is as wrong as "--encrypt=yes".
    if (equals != std::string_view::npos) return Bad(name, "it takes no value");
    // The result can be dropped: the rows without a value name use ApplyEncrypt and ApplyCompact,
    // which return no reason.
    option->apply(std::string_view(), settings);
    return {LongOptionRead::Applied, std::string()};
  }
  // Only a missing "=" counts as no value: "--password" gets "none given (--password=TEXT)", while
  // "--password=" passes an empty value on to the apply function.
  if (equals == std::string_view::npos)
    return Bad(name,
               "none given (--" + std::string(name) + "=" + std::string(option->valueName) + ")");
  if (std::optional<std::string> wrong = option->apply(body.substr(equals + 1), settings))
    return Bad(name, *wrong);
  return {LongOptionRead::Applied, std::string()};
}

std::string NeedsEncryptMessage() {
  return "mergepdf: --user-password, --owner-password and --allow (and their -file and -env "
         "forms) protect an encrypted output only: add --encrypt\n";
}

// Takes one word off the front per round. For "print-low,copy" the comma is at 9, ten characters
// are removed, and "copy", having no comma, returns kPrint and kCopy together. An empty word
// matches nothing, so an empty list, "copy," and "copy,,form" are all refused, and so is a blank
// beside a comma.
std::optional<unsigned> ParseAllowList(std::string_view list) {
  namespace bits = permission_bits;
  struct Word {
    std::string_view name;
    unsigned bits;
  };
  static constexpr Word kWords[] = {
      {"print", bits::kPrint | bits::kPrintHigh},
      {"print-low", bits::kPrint},
      {"modify", bits::kModify},
      {"copy", bits::kCopy},
      {"accessibility", bits::kAccessibility},
      {"annotate", bits::kAnnotate},
      {"form", bits::kForm},
      {"assemble", bits::kAssemble},
      {"all", bits::kAll},
      {"none", 0},
  };
  unsigned granted = 0;
  while (true) {
    const size_t comma = list.find(',');
    const std::string_view word = list.substr(0, comma);
    const Word* found = nullptr;
    for (const Word& known : kWords)
      if (known.name == word) found = &known;
    if (!found) return std::nullopt;
    // Words add up and none takes a bit away: "none,copy" grants the same as "copy".
    granted |= found->bits;
    if (comma == std::string_view::npos) return granted;
    list.remove_prefix(comma + 1);
  }
}

std::optional<int> ParseRotation(std::string_view value) {
  bool back = false;
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
    back = value[0] == '-';
    value.remove_prefix(1);
  }
  // -1 marks no match, since 0 is a valid turn.
  int degrees = -1;
  // The value is compared as text with the four spellings, so "090", "450" and "+-90" are refused.
  for (int turn : {0, 90, 180, 270})
    if (value == std::to_string(turn)) degrees = turn;
  if (degrees < 0) return std::nullopt;
  // Turns the other way round into a clockwise one: "-90" gives 270. The modulo is for "-0", which
  // would otherwise give 360.
  return back ? (360 - degrees) % 360 : degrees;
}

// Lays the table out in two columns, with the descriptions starting in column 18 to match the
// hand-written parts of the help.
std::string LongOptionsHelp() {
  std::string text;
  for (const LongOption& option : kLongOptions) {
    std::string left = "  --" + std::string(option.name);
    if (!option.valueName.empty()) left += "=" + std::string(option.valueName);
    left += option.place == OptionPlace::Global ? "  (global)" : "";
    // A long name puts its description on the next line, under the others.
    if (left.size() + 2 > 18) left += "\n";
    // "  --rotate=ANGLE" has 16 characters and is padded to 18 on its own line. "
    // --password=TEXT" has 17, too many to leave two blanks, so it got a line end above, and the
    // 18 blanks added here indent the next line.
    left.resize(left.back() == '\n' ? left.size() + 18 : 18, ' ');
    // Continuation lines of the description stand under its first.
    std::string help(option.help);
    // The search resumes behind the line end just handled; the inserted blanks hold no line end,
    // so the loop comes to an end.
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
      help.insert(at + 1, 18, ' ');
    text += left + help + "\n";
  }
  return text;
}
