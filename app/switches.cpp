/*
 * Turns the argument list into RunSettings. The global scan reads the front and yields the index
 * where the first input's options begin; each input scan yields the index of a file name, and the
 * next one starts just after it. Both are templates behind thin overloads for the two list types,
 * and neither looks for options in the last argument, the output name. FindBadOptionValueIn runs
 * the same scans on settings of its own, so a bad value is found without changing the caller's.
 */
#include "app/switches.h"

#include <string_view>

#include "app/long_options.h"
#include "base/dyn_string.h"
#include "pdf/syntax/pdf_codec.h"

namespace {

// An empty argument counts as an option, so that the input scan passes over it instead of taking
// it for a file name.
bool IsOption(const std::string& arg) {
  return arg.empty() || arg[0] == '-';
}

// Literal string mode that escapes every backslash: a file name such as
// C:\12\a.pdf must not turn into an octal escape.
std::string EncodeLiteral(const std::string& text) {
  DynString out;
  EncodeString(text.data(), static_cast<int>(text.size()), out, StringSyntax::Literal);
  return std::string(out.view());
}

// Applies one global switch; false when arg is none, which ends the scan.
bool ApplyGlobalSwitch(std::string_view arg, RunSettings& settings, std::string* badValue) {
  // A long option is settled here: unless it was applied, the scan ends, and a bad value also
  // leaves its message when the caller wants one.
  if (arg.starts_with("--")) {
    LongOptionRead read = ReadLongOption(arg, OptionPlace::Global, settings);
    if (read.outcome == LongOptionRead::BadValue && badValue) *badValue = std::move(read.message);
    return read.outcome == LongOptionRead::Applied;
  }
  if (arg == "-o") {
    settings.OverwriteOutput = true;
  } else if (arg == "-x") {
    settings.AbortOnError = true;
  } else if (arg == "-z") {
    settings.OutlineMode = OutlineStyle::None;
  } else if (arg == "-y") {
    settings.OutlineMode = OutlineStyle::InputsOnly;
  } else if (arg == "-xann") {
    settings.ExcludeAnnotations = true;
  } else if (arg == "-h") {
    settings.SkipInputOutlines = true;
  } else if (arg.starts_with("-g")) {
    // The value is joined to the letter: "-gabc" stores "abc", and a lone "-g" stores an empty
    // text, which is still a set value.
    settings.PageMode = std::string(arg.substr(2));
  } else if (arg.starts_with("-r:")) {
    settings.PageRange = std::string(arg.substr(3));
  } else if (arg == "-fn") {
    settings.KeepFormFonts = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Both scans serve a plain list and the run's spilled one, whose arguments
// come as copies: one used beyond its statement is bound to a local.
template <class Args>
int ScanGlobalSwitchesIn(const Args& args, RunSettings& settings, std::string* badValue) {
  if (args.size() < 2) return 0;
  int last = static_cast<int>(args.size()) - 1;
  int pos = 0;
  // For "-o", "a.pdf", "out.pdf" last is 2: "-o" is applied, "a.pdf" has no dash, and the result
  // is 1. An empty argument also ends this scan and is left to the input scan.
  while (pos < last && !args[pos].empty() && args[pos][0] == '-' &&
         ApplyGlobalSwitch(args[pos], settings, badValue))
    ++pos;
  return pos;
}

template <class Args>
int ScanInputOptionsIn(const Args& args, int pos, RunSettings& settings, std::FILE* err,
                       std::string* badValue) {
  settings.InputLabel.reset();
  settings.Rotation = 0;
  settings.InputPassword.reset();
  int last = static_cast<int>(args.size()) - 1;
  if (pos < 0) pos = 0;
  while (pos < last && IsOption(args[pos])) {
    const std::string& arg = args[pos];
    ++pos;
    // An empty argument carries no option letter and no label: skip it.
    if (arg.empty()) continue;
    // What follows the letter: "Report" for "-tReport". It is a view into arg, so a setting that
    // keeps it needs a string of its own.
    std::string_view text = arg.size() > 2 ? std::string_view(arg).substr(2) : std::string_view();
    char letter = arg.size() > 1 ? arg[1] : '\0';
    switch (letter) {
      case '2':
        settings.TwoUp = true;
        break;
      case 'a':
        if (err) std::fprintf(err, "illegal switch \"-%s\". ", arg.c_str() + 1);
        break;
      // Accepted without effect; without these cases such arguments would become the input's label
      // below.
      case 'b':
      case 'd':
        break;
      case 'c':
        if (arg == "-c") {
          // pos <= last here: the value exists, though it may be the output name.
          settings.InfoText = args[pos];
          ++pos;
        }
        break;
      case 'g':
      case 'o':
        // In front of an input "-o" sets the page mode just as "-g" does; it means overwriting
        // only in the global scan.
        settings.PageMode = std::string(text);
        break;
      case 'h':
        settings.SkipInputOutlines = true;
        break;
      case 'p':
      case 'r':
        if (arg.starts_with("-r:")) settings.PageRange = arg.substr(3);
        break;
      case 's':
        if (arg == "-s") {
          // With "-s", "out.pdf" last is 1 and pos is already 1, so the second value would lie at
          // index 2, past the end.
          if (pos + 1 > last) {
            // Only one of the two values exists: drop the incomplete pair
            // rather than read beyond the list. Nothing is left for an input.
            pos = last + 1;
            break;
          }
          settings.LinkReplaceFrom = EncodeLiteral(args[pos]);
          settings.LinkReplaceTo = EncodeLiteral(args[pos + 1]);
          pos += 2;
        } else if (arg == "-sbj") {
          settings.InfoSubject = args[pos];
          ++pos;
        }
        break;
      case 't':
        // Both "-tReport" and "-t" followed by "Report" give the title. In the second form the
        // value exists, because pos was below last before it moved on.
        if (!text.empty()) {
          settings.InfoTitle = std::string(text);
        } else {
          settings.InfoTitle = args[pos];
          ++pos;
        }
        break;
      case '-': {
        LongOptionRead read = ReadLongOption(arg, OptionPlace::Input, settings);
        if (read.outcome == LongOptionRead::Applied) break;
        if (read.outcome == LongOptionRead::BadValue) {
          // Only the first message is kept, as the scan continues past a bad value and may meet
          // another.
          if (badValue && badValue->empty()) *badValue = std::move(read.message);
          break;
        }
        if (err) std::fprintf(err, kNotAnOptionMessage, arg.c_str());
        // An unknown long option still becomes a label, with one dash removed: "--x" gives "-x".
        settings.InputLabel = arg.substr(1);
        break;
      }
      default:
        settings.InputLabel = arg.substr(1);
        break;
    }
  }
  // pos equals last when the options reach the output name, and exceeds it when an option took
  // that name as its value.
  return pos < last ? pos : kNoMoreInputs;
}

template <class Args>
std::string FindBadOptionValueIn(const Args& args) {
  RunSettings settings;
  std::string badValue;
  const int last = static_cast<int>(args.size()) - 1;
  int pos = ScanGlobalSwitchesIn(args, settings, &badValue);
  // Checked once all global switches are read, so that --encrypt may stand before or after the
  // options that depend on it.
  if (badValue.empty() && settings.OutputProtectionGiven && !settings.EncryptOutput)
    badValue = NeedsEncryptMessage();
  while (badValue.empty() && pos < last) {
    // The null err keeps this trial reading silent; the run's own scan can print the messages
    // about illegal options.
    const int at = ScanInputOptionsIn(args, pos, settings, nullptr, &badValue);
    if (at == kNoMoreInputs) break;
    // at is a file name's index, at least pos and below last, so pos grows with each round and the
    // loop ends.
    pos = at + 1;
  }
  return badValue;
}

int ScanGlobalSwitches(const std::vector<std::string>& args, RunSettings& settings) {
  return ScanGlobalSwitchesIn(args, settings, nullptr);
}

int ScanGlobalSwitches(const ArgumentList& args, RunSettings& settings) {
  return ScanGlobalSwitchesIn(args, settings, nullptr);
}

int ScanInputOptions(const std::vector<std::string>& args, int pos, RunSettings& settings,
                     std::FILE* err) {
  return ScanInputOptionsIn(args, pos, settings, err, nullptr);
}

int ScanInputOptions(const ArgumentList& args, int pos, RunSettings& settings, std::FILE* err) {
  return ScanInputOptionsIn(args, pos, settings, err, nullptr);
}

std::string FindBadOptionValue(const std::vector<std::string>& args) {
  return FindBadOptionValueIn(args);
}

std::string FindBadOptionValue(const ArgumentList& args) {
  return FindBadOptionValueIn(args);
}
