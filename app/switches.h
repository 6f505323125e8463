// The run settings and the two scans over the argument list: the global
// switches at its front, and the options in front of each input file name.
// The list is: global switches, then per input its options and its name,
// and last the output file name, whatever it looks like.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/argument_list.h"
#include "pdf/forms/forms_mode.h"
#include "pdf/security/output_encryption.h"
#include "pdf/security/secret_text.h"

// The outline the run writes: none (-z), one item per input with a
// "page %d" item for each of its later pages (the default), or the items of
// the inputs only (-y).
enum class OutlineStyle { None, InputsAndPages, InputsOnly };

struct RunSettings {
  bool OverwriteOutput = false;
  bool AbortOnError = false;
  OutlineStyle OutlineMode = OutlineStyle::InputsAndPages;
  bool ExcludeAnnotations = false;
  // Cleared by the run after each input that was found.
  bool SkipInputOutlines = false;
  // Its first character selects the output's /PageMode.
  std::optional<std::string> PageMode;
  // Cleared by the run after each input whose pages were copied (or failed).
  std::optional<std::string> PageRange;
  bool KeepFormFonts = false;
  // Stays set from the input it precedes to the end of the run.
  bool TwoUp = false;
  // Both held already encoded as PDF string literals, every backslash
  // escaped, so that they compare directly with link strings as read.
  std::optional<std::string> LinkReplaceFrom;
  std::optional<std::string> LinkReplaceTo;
  std::optional<std::string> InfoText;
  std::optional<std::string> InfoSubject;
  // "=" keeps each input's own title.
  std::optional<std::string> InfoTitle;
  // Reset at the start of each input; may be set and empty (a lone "-").
  std::optional<std::string> InputLabel;
  // Clockwise turn in degrees (0, 90, 180 or 270) added to the rotation of
  // each page of the input; reset at the start of each input.
  int Rotation = 0;
  // The password of the input it precedes, as given (UTF-8): tried as that
  // input's owner password, then as its user password, in place of the
  // empty one. Reset at the start of each input.
  std::optional<SecretText> InputPassword;
  // --encrypt: the output is encrypted with AES-256, opened by the user
  // password (empty when none is given) with the permissions granted, or
  // by the owner password (random when none is given) with all of them.
  bool EncryptOutput = false;
  SecretText UserPassword;
  SecretText OwnerPassword;
  // Permission bits of /P; all of them unless --allow says otherwise.
  unsigned AllowedPermissions = permission_bits::kAll;
  // Whether a password or --allow for the output was given, for the check
  // that --encrypt is there too.
  bool OutputProtectionGiven = false;
  // --compact: object streams, a cross-reference stream, Flate for streams
  // without a filter, identical objects written once.
  bool Compact = false;
  // How the inputs' forms come together (--forms).
  FormsMode Forms = FormsMode::Merge;
};

// Reads the global switches from the front of args and yields the index of
// the first argument that is not one (where the options of the first input
// begin). The last argument names the output and is never taken as a
// switch, so the result is at most the index of the last argument. With
// fewer than two arguments nothing is read and the result is 0.
// A long option with a bad value ends the scan where it stands (the run
// has refused such a list before, see FindBadOptionValue).
int ScanGlobalSwitches(const std::vector<std::string>& args, RunSettings& settings);
int ScanGlobalSwitches(const ArgumentList& args, RunSettings& settings);

// Result of ScanInputOptions when the options ran up to the output name (or
// past it, through a consumed value): there is no further input.
inline constexpr int kNoMoreInputs = -1;

// Resets InputLabel, Rotation and InputPassword, then reads the options of one input from index pos
// on and yields the index of the input file name, or kNoMoreInputs. Messages about illegal options
// go to err. Option values are taken whatever they look like, the output name included, but nothing
// beyond the last argument is ever read. A long option with a bad value is passed over.
int ScanInputOptions(const std::vector<std::string>& args, int pos, RunSettings& settings,
                     std::FILE* err);
int ScanInputOptions(const ArgumentList& args, int pos, RunSettings& settings, std::FILE* err);

// The message of the first long option with a bad value in the whole list,
// read the way the run reads it; empty when there is none. The run asks
// before it writes anything, so that a bad value leaves no trace.
std::string FindBadOptionValue(const std::vector<std::string>& args);
std::string FindBadOptionValue(const ArgumentList& args);
