/*
 * Checks how long options are read from an argument list, from the single angle up to a whole run.
 * Read sends a list through the same steps in a fixed order: the search for a bad value, the
 * global switches, then the options in front of each input name. The search and the scan report
 * separately, so a bad value does not show up among the scan's messages. The later tests run
 * MergeApp itself, to see that a bad value ends the run before a file is touched, and compare its
 * exit code with the other codes.
 */
#include "app/long_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/help_text.h"
#include "app/merge_app.h"
#include "app/switches.h"
#include "base/failure.h"
#include "console_capture.h"

namespace {

using Args = std::vector<std::string>;

// What each input saw when its name was reached, read the way the run reads.
struct Input {
  std::string name;
  // A turn of 0, 90, 180 or 270: negative angles are brought into that range, so -90 is read as
  // 270.
  int rotation;
  // Unset when no title was given. A title is the argument without its first dash, so
  // "--nosuchoption" leaves "-nosuchoption".
  std::optional<std::string> label;

  // Lets a test compare whole lists of inputs in one expectation.
  bool operator==(const Input&) const = default;
};

// What one pass over an argument list gives: the inputs reached, the scan's own messages, and the
// text for the first bad option value, empty if there is none.
struct Reading {
  std::vector<Input> inputs;
  std::string err;
  std::string badValue;
  bool overwrite = false;
};

Reading Read(const Args& args) {
  Reading reading;
  reading.badValue = FindBadOptionValue(args);
  ConsoleCapture err;
  RunSettings settings;
  // The last argument is the output name and is kept out of the scan, so "--rotate=45" in that
  // place is no option. For an empty list this is -1 and the loop does not run.
  const int last = static_cast<int>(args.size()) - 1;
  int pos = ScanGlobalSwitches(args, settings);
  while (pos < last) {
    const int at = ScanInputOptions(args, pos, settings, err.file());
    if (at == kNoMoreInputs) break;
    // The same settings serve every input, so the values are copied out before the next call. In
    // the list with a.pdf, b.pdf and c.pdf the names are found at 2, 6 and 7, and c.pdf has
    // neither the turn nor the title of b.pdf.
    reading.inputs.push_back(
        {args[static_cast<size_t>(at)], settings.Rotation, settings.InputLabel});
    pos = at + 1;
  }
  reading.err = err.text();
  reading.overwrite = settings.OverwriteOutput;
  return reading;
}

// One full line for each unknown name, so the expectation for two of them is the two lines joined
// in the order of the arguments.
std::string NotAnOption(const std::string& arg) {
  return "mergepdf: \"" + arg + "\" is not an option; it is taken as a bookmark title\n";
}

// The end of the message for a value that was given but is no angle; a missing value has an ending
// of its own.
const std::string kBadAngle = "(90, 180, 270 or -90)\n";

}  // namespace

// Every list is checked for its inputs, its messages and its bad value together. A bad value
// leaves the turn at 0 and the scan goes on to the following inputs. When several are bad the
// first is reported: in the last list that is "+-90", not the "1" after it.
TEST(LongOptions, ArgumentListsAndHowTheyAreRead) {
  struct Case {
    Args args;
    std::vector<Input> inputs;
    std::string err;
    std::string badValue;
  };
  const std::vector<Case> cases = {
      // Each angle, in each way it may be written.
      {{"--rotate=90", "a.pdf", "out.pdf"}, {{"a.pdf", 90, {}}}, "", ""},
      {{"--rotate=+90", "a.pdf", "out.pdf"}, {{"a.pdf", 90, {}}}, "", ""},
      {{"--rotate=180", "a.pdf", "out.pdf"}, {{"a.pdf", 180, {}}}, "", ""},
      {{"--rotate=270", "a.pdf", "out.pdf"}, {{"a.pdf", 270, {}}}, "", ""},
      {{"--rotate=-90", "a.pdf", "out.pdf"}, {{"a.pdf", 270, {}}}, "", ""},
      {{"--rotate=-270", "a.pdf", "out.pdf"}, {{"a.pdf", 90, {}}}, "", ""},
      {{"--rotate=0", "a.pdf", "out.pdf"}, {{"a.pdf", 0, {}}}, "", ""},
      // Per input: the next input only, the last one given wins, and the
      // global switches in front are still read as such.
      {{"-o", "--rotate=90", "a.pdf", "-x", "--rotate=180", "--rotate=270", "b.pdf", "c.pdf",
        "out.pdf"},
       {{"a.pdf", 90, {}}, {"b.pdf", 270, "x"}, {"c.pdf", 0, {}}},
       "",
       ""},
      // Names the program does not know stay titles, and say so.
      {{"--nosuchoption", "a.pdf", "out.pdf"},
       {{"a.pdf", 0, "-nosuchoption"}},
       NotAnOption("--nosuchoption"),
       ""},
      {{"--Rotate=90", "a.pdf", "--rotatex=90", "b.pdf", "out.pdf"},
       {{"a.pdf", 0, "-Rotate=90"}, {"b.pdf", 0, "-rotatex=90"}},
       NotAnOption("--Rotate=90") + NotAnOption("--rotatex=90"),
       ""},
      {{"--", "a.pdf", "out.pdf"}, {{"a.pdf", 0, "-"}}, NotAnOption("--"), ""},
      // --help and --version mean something only alone.
      {{"--help", "a.pdf", "out.pdf"}, {{"a.pdf", 0, "-help"}}, NotAnOption("--help"), ""},
      // Values are taken whatever they look like, and the output name is
      // never an option.
      {{"-c", "--rotate=45", "a.pdf", "out.pdf"}, {{"a.pdf", 0, {}}}, "", ""},
      {{"-sbj", "--nosuchoption", "a.pdf", "--rotate=45"}, {{"a.pdf", 0, {}}}, "", ""},
      // Bad values, wherever they stand.
      {{"--rotate=45", "a.pdf", "out.pdf"},
       {{"a.pdf", 0, {}}},
       "",
       "mergepdf: bad value for --rotate: \"45\" " + kBadAngle},
      {{"a.pdf", "--rotate=", "b.pdf", "out.pdf"},
       {{"a.pdf", 0, {}}, {"b.pdf", 0, {}}},
       "",
       "mergepdf: bad value for --rotate: \"\" " + kBadAngle},
      {{"--rotate", "a.pdf", "out.pdf"},
       {{"a.pdf", 0, {}}},
       "",
       "mergepdf: bad value for --rotate: none given (--rotate=ANGLE)\n"},
      {{"a.pdf", "--rotate=90", "b.pdf", "--rotate=+-90", "--rotate=1", "c.pdf", "out.pdf"},
       {{"a.pdf", 0, {}}, {"b.pdf", 90, {}}, {"c.pdf", 0, {}}},
       "",
       "mergepdf: bad value for --rotate: \"+-90\" " + kBadAngle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Reading reading = Read(c.args);
    EXPECT_EQ(reading.inputs, c.inputs);
    EXPECT_EQ(reading.err, c.err);
    EXPECT_EQ(reading.badValue, c.badValue);
  }
}

// The written form counts as well as the number: "090" and "90.0" are refused although they equal
// 90, and 360 is refused although it is a full turn. One sign in front is allowed, and -180 comes
// out as 180.
TEST(LongOptions, OnlyTheFourQuarterTurnsAreAngles) {
  for (const char* bad : {"45", "360", "-360", "90.0", "090", " 90", "90 ", "+", "-", "ninety",
                          "++90", "450", "-0x5a"})
    EXPECT_EQ(ParseRotation(bad), std::nullopt) << bad;
  EXPECT_EQ(ParseRotation("-0"), 0);
  EXPECT_EQ(ParseRotation("-180"), 180);
}

TEST(LongOptions, TheHelpTextListsEveryLongOptionAndTheExitCodes) {
  const std::string help = HelpText();
  EXPECT_TRUE(help.starts_with("Usage: mergepdf "));
  EXPECT_NE(help.find("  --rotate=ANGLE  turn each page"), std::string::npos) << help;
  EXPECT_NE(help.find("  1020 (252)      a long option's value"), std::string::npos) << help;
  EXPECT_NE(help.find("MERGEPDF_DEBUG"), std::string::npos);
  EXPECT_NE(help.find("/Key=Value"), std::string::npos);
  // A terminal's width.
  size_t start = 0;
  // Measures each line from start to its line end, which is not counted in the 80. Afterwards
  // start lies behind the last line end, so its being equal to the size proves that the text ends
  // with one.
  for (size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(start, help.size());
}

TEST(LongOptions, TheVersionHasThreeNumbers) {
  // The expression must match the whole text, its final line end included.
  EXPECT_TRUE(std::regex_match(VersionText(), std::regex("mergepdf [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << VersionText();
}

// The output exists before the first run with the content "old", so a run that opened it for
// writing would show. The second bad list has no -o, and the code for the bad value must still
// come instead of the one for an existing output.
TEST(LongOptions, HelpAndVersionAloneAndABadValueBeforeAnythingIsWritten) {
  struct Case {
    Args args;
    int32_t code;
    std::string out;
    std::string err;
  };
  const std::string dir = testing::TempDir() + "long-options-run";
  std::filesystem::create_directories(dir);
  const std::string output = dir + "/out.pdf";
  // The stream is a temporary and is closed at the end of this statement, so the content is in the
  // file before the runs start.
  std::ofstream(output) << "old";
  const std::vector<Case> cases = {
      {{"--help"}, 0, HelpText(), ""},
      {{"--version"}, 0, VersionText(), ""},
      {{"--verbose"}, 0, "Merge PDF Pages - A helper-program for Quelmoriz.\n\n", ""},
      // Before the input is looked for and the output checked or created.
      {{"-o", "--rotate=45", "missing.pdf", output},
       kExitBadOptionValue,
       "",
       "mergepdf: bad value for --rotate: \"45\" " + kBadAngle},
      {{"missing.pdf", "--rotate", "missing.pdf", output},
       kExitBadOptionValue,
       "",
       "mergepdf: bad value for --rotate: none given (--rotate=ANGLE)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // A capture keeps all that was written to it, so each case needs its own pair.
    ConsoleCapture out, err;
    MergeApp app(out.file(), err.file());
    for (const std::string& arg : c.args) app.AddArgument(arg.c_str());
    EXPECT_EQ(app.Run(), c.code);
    EXPECT_EQ(out.text(), c.out);
    EXPECT_EQ(err.text(), c.err);
    std::ifstream in(output);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "old");
    // The output must be the only entry, so a temporary file left behind fails the test too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  }
  std::filesystem::remove_all(dir);
}

// A calling program tells a bad value from every other outcome, also by the
// low byte a POSIX shell sees.
TEST(LongOptions, TheBadValueCodeMeansNothingElse) {
  std::vector<int> others = {kExitInputNotFound, kExitOutputExists, kExitCopyFailed,
                             kExitControlFileFailed, kExitPasswordFailed};
  // The loop goes by number up to FileSize; a reason placed after that one would not be checked,
  // so the bound has to move with the enumeration.
  for (unsigned r = 0; r <= static_cast<unsigned>(FailureReason::FileSize); ++r)
    others.push_back(InfoOf(static_cast<FailureReason>(r)).code);
  for (int other : others) {
    EXPECT_NE(other, kExitBadOptionValue);
    // A shell keeps the code modulo 256: 1020 arrives as 252, and two codes that differ may arrive
    // as the same number.
    EXPECT_NE(other & 0xFF, kExitBadOptionValue & 0xFF) << other;
  }
  // System error numbers, which the output's failures exit with.
  EXPECT_GT(kExitBadOptionValue & 0xFF, 133);
  // Nor a signal's 128 + number for the signals that end a run.
  for (int signal : {1, 2, 15}) EXPECT_NE(128 + signal, kExitBadOptionValue & 0xFF);
}
