/*
 * Checks the two scans that turn the command line into RunSettings. ScanGlobalSwitches reads
 * leading switches and returns the index where it stopped; ScanInputOptions continues from there,
 * returning the index of the next input name or kNoMoreInputs. Both write to the same settings
 * object, so a value set by the first is still there when the second reaches an input. The last
 * argument is the output name and is never returned as an input. Scan drives the pair over a whole
 * argument list and records what was in force at each input.
 */
#include "app/switches.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "unit/app/console_capture.h"

namespace {

// What one input saw when its name was reached.
struct InputSeen {
  std::string name;
  // Empty optional when no label was given; a lone "-" gives a label that is present but has no
  // text.
  std::optional<std::string> label;
  std::optional<std::string> range;
  bool skipOutlines;
};

// Walks the arguments the way the run does: global switches, then the
// options and name of each input, clearing the per-input settings after it.
struct Scan {
  explicit Scan(std::vector<std::string> arguments) : args(std::move(arguments)) {
    // Index of the output name. With no arguments it is -1 and the loop below never runs.
    int last = static_cast<int>(args.size()) - 1;
    firstInput = ScanGlobalSwitches(args, settings);
    int pos = firstInput;
    while (pos < last) {
      int input = ScanInputOptions(args, pos, settings, err.file());
      if (input == kNoMoreInputs) break;
      // An input is found at or after the starting position and before the output name. The first
      // bound also ensures that the loop advances.
      EXPECT_GE(input, pos);
      EXPECT_LT(input, last);
      // The settings are copied here, before the resets below and before the next scan changes
      // them.
      inputs.push_back(
          {args[input], settings.InputLabel, settings.PageRange, settings.SkipInputOutlines});
      // The label is not cleared here because ScanInputOptions drops the old one itself when it
      // starts.
      settings.PageRange.reset();
      settings.SkipInputOutlines = false;
      pos = input + 1;
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const InputSeen& in : inputs) names.push_back(in.name);
    return names;
  }

  std::vector<std::string> args;
  RunSettings settings;
  ConsoleCapture err;
  int firstInput = 0;
  std::vector<InputSeen> inputs;
};

using Names = std::vector<std::string>;

}  // namespace

// The text settings start as absent rather than empty, so that an option given with empty text can
// be told from one not given.
TEST(RunSettings, Defaults) {
  RunSettings s;
  EXPECT_FALSE(s.OverwriteOutput);
  EXPECT_FALSE(s.AbortOnError);
  EXPECT_EQ(s.OutlineMode, OutlineStyle::InputsAndPages);
  EXPECT_FALSE(s.ExcludeAnnotations);
  EXPECT_FALSE(s.SkipInputOutlines);
  EXPECT_FALSE(s.KeepFormFonts);
  EXPECT_FALSE(s.TwoUp);
  for (const auto* text : {&s.PageMode, &s.PageRange, &s.LinkReplaceFrom, &s.LinkReplaceTo,
                           &s.InfoText, &s.InfoSubject, &s.InfoTitle, &s.InputLabel})
    EXPECT_FALSE(text->has_value());
}

// Each switch stands alone before one input, so the scan must consume it and return 1, the index
// of a.pdf. A bare "-g" still sets PageMode, to empty text, and "-r:3-" stores what follows the
// colon without interpreting it.
TEST(GlobalSwitches, EachSwitchSetsItsSetting) {
  struct Case {
    const char* arg;
    void (*check)(const RunSettings&);
  } cases[] = {
      {"-o", [](const RunSettings& s) { EXPECT_TRUE(s.OverwriteOutput); }},
      {"-x", [](const RunSettings& s) { EXPECT_TRUE(s.AbortOnError); }},
      {"-z", [](const RunSettings& s) { EXPECT_EQ(s.OutlineMode, OutlineStyle::None); }},
      {"-y", [](const RunSettings& s) { EXPECT_EQ(s.OutlineMode, OutlineStyle::InputsOnly); }},
      {"-xann", [](const RunSettings& s) { EXPECT_TRUE(s.ExcludeAnnotations); }},
      {"-h", [](const RunSettings& s) { EXPECT_TRUE(s.SkipInputOutlines); }},
      {"-gFull", [](const RunSettings& s) { EXPECT_EQ(s.PageMode, "Full"); }},
      {"-g", [](const RunSettings& s) { EXPECT_EQ(s.PageMode, ""); }},
      {"-r:3-", [](const RunSettings& s) { EXPECT_EQ(s.PageRange, "3-"); }},
      {"-fn", [](const RunSettings& s) { EXPECT_TRUE(s.KeepFormFonts); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    std::vector<std::string> args = {c.arg, "a.pdf", "out.pdf"};
    RunSettings s;
    EXPECT_EQ(ScanGlobalSwitches(args, s), 1);
    c.check(s);
  }
}

// The result is the index of the argument that stopped the scan, left for the input options to
// read. In the second case "-Chapter1" at index 1 stops it, so the "-x" behind it is not taken as
// a global switch.
TEST(GlobalSwitches, TheFirstArgumentThatIsNoSwitchEndsTheScanUnconsumed) {
  struct Case {
    std::vector<std::string> args;
    int firstInput;
  } cases[] = {
      {{"-o", "-x", "-h", "in.pdf", "out.pdf"}, 3},
      {{"-o", "-Chapter1", "-x", "a.pdf", "out.pdf"}, 1},
      {{"-xa", "a.pdf", "out.pdf"}, 0},  // "-x" must match exactly
      {{"-r2", "a.pdf", "out.pdf"}, 0},  // a range needs the colon
      {{"-hx", "a.pdf", "out.pdf"}, 0},
      {{"", "-o", "a.pdf", "out.pdf"}, 0},
      {{"a.pdf", "-o", "out.pdf"}, 0},
  };
  for (const Case& c : cases) {
    RunSettings s;
    EXPECT_EQ(ScanGlobalSwitches(c.args, s), c.firstInput) << c.args[0] << " " << c.args[1];
  }
}

// The scan stops before the last index whatever stands there. In {"-o", "-z"} only index 0 is
// read, so the outline mode keeps its default, and a lone "-o" is itself the output name.
TEST(GlobalSwitches, TheLastArgumentIsTheOutputNameEvenWhenItLooksLikeASwitch) {
  RunSettings s;
  std::vector<std::string> args = {"-o", "-z"};
  EXPECT_EQ(ScanGlobalSwitches(args, s), 1);
  EXPECT_TRUE(s.OverwriteOutput);
  EXPECT_EQ(s.OutlineMode, OutlineStyle::InputsAndPages);

  std::vector<std::string> all = {"-x", "-h", "-fn", "-o"};
  RunSettings t;
  EXPECT_EQ(ScanGlobalSwitches(all, t), 3);
  EXPECT_FALSE(t.OverwriteOutput);

  std::vector<std::string> one = {"-o"};
  RunSettings u;
  EXPECT_EQ(ScanGlobalSwitches(one, u), 0);
  EXPECT_FALSE(u.OverwriteOutput);
  std::vector<std::string> none;
  EXPECT_EQ(ScanGlobalSwitches(none, u), 0);
}

// A repeated setting is overwritten: "-y" replaces the mode set by "-z", and "T" replaces "C".
TEST(GlobalSwitches, LaterSwitchesWin) {
  Scan scan({"-z", "-y", "-gC", "-gT", "a.pdf", "out.pdf"});
  EXPECT_EQ(scan.settings.OutlineMode, OutlineStyle::InputsOnly);
  EXPECT_EQ(scan.settings.PageMode, "T");
}

TEST(InputOptions, GlobalSwitchesThenOneInput) {
  Scan scan({"-o", "-x", "-h", "in.pdf", "out.pdf"});
  EXPECT_TRUE(scan.settings.OverwriteOutput);
  EXPECT_TRUE(scan.settings.AbortOnError);
  EXPECT_EQ(scan.Names(), Names{"in.pdf"});
  EXPECT_TRUE(scan.inputs[0].skipOutlines);  // the global "-h" is for the first input
}

TEST(InputOptions, GlobalRangeAndPageModeApplyToTheFirstInputOnly) {
  Scan scan({"-gO", "-r:2-4", "a.pdf", "b.pdf", "out.pdf"});
  EXPECT_EQ(scan.settings.PageMode, "O");
  ASSERT_EQ(scan.Names(), (Names{"a.pdf", "b.pdf"}));
  EXPECT_EQ(scan.inputs[0].range, "2-4");
  EXPECT_FALSE(scan.inputs[1].range.has_value());
}

// The label of a.pdf must not carry over to b.pdf, which has no options of its own.
TEST(InputOptions, LabelsAreResetForEveryInput) {
  Scan scan({"-Chapter1", "a.pdf", "b.pdf", "-", "c.pdf", "out.pdf"});
  ASSERT_EQ(scan.Names(), (Names{"a.pdf", "b.pdf", "c.pdf"}));
  EXPECT_EQ(scan.inputs[0].label, "Chapter1");
  EXPECT_FALSE(scan.inputs[1].label.has_value());
  EXPECT_EQ(scan.inputs[2].label, "");  // a lone "-": set, but empty
}

// Position decides the meaning. The first "-x" is read by the global scan and sets AbortOnError;
// a.pdf ends that scan, so later ones such as "-x" and "-z" only label the next input, and "-z"
// leaves OutlineMode alone.
TEST(InputOptions, SwitchLettersBecomeLabelsInOptionPosition) {
  Scan scan({"-x", "a.pdf", "-x", "b.pdf", "-z", "c.pdf", "-fn", "d.pdf", "-1", "e.pdf", "-y",
             "f.pdf", "out.pdf"});
  EXPECT_TRUE(scan.settings.AbortOnError);
  ASSERT_EQ(scan.inputs.size(), 6u);
  EXPECT_FALSE(scan.inputs[0].label.has_value());
  const char* labels[] = {"x", "z", "fn", "1", "y"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(scan.inputs[i + 1].label, labels[i]);
  EXPECT_EQ(scan.settings.OutlineMode, OutlineStyle::InputsAndPages);
}

// A rejected option is written to the error file and skipped. It consumes no value and leaves no
// label, so the name behind it is still found.
TEST(InputOptions, IllegalSwitchIsReportedAndTheInputStillFollows) {
  Scan scan({"-abc", "a.pdf", "-a", "b.pdf", "out.pdf"});
  EXPECT_EQ(scan.err.text(), "illegal switch \"-abc\". illegal switch \"-a\". ");
  EXPECT_EQ(scan.Names(), (Names{"a.pdf", "b.pdf"}));
  EXPECT_FALSE(scan.inputs[0].label.has_value());
}

// Options here are largely told apart by their first letter, so "-hide" works as "-h". Those that
// need an exact form, such as "-c", "-s" and "-r:", are ignored without a message when the text
// differs, and they do not become labels either. "-p:1" after "-r:7" leaves the range at "7".
TEST(InputOptions, EveryOptionLetter) {
  Scan scan({"-2", "-bogus", "-d", "-cX", "-gF", "-hide", "-pages", "-r5", "-sfoo", "-Label",
             "a.pdf", "-oT", "-r:7", "-p:1", "b.pdf", "out.pdf"});
  EXPECT_EQ(scan.err.text(), "");
  ASSERT_EQ(scan.Names(), (Names{"a.pdf", "b.pdf"}));
  EXPECT_TRUE(scan.settings.TwoUp);
  EXPECT_TRUE(scan.inputs[0].skipOutlines);
  EXPECT_FALSE(scan.inputs[0].range.has_value());  // "-pages", "-r5": no "-r:"
  EXPECT_EQ(scan.inputs[0].label, "Label");
  EXPECT_FALSE(scan.settings.InfoText.has_value());  // "-cX" is not "-c"
  EXPECT_FALSE(scan.settings.LinkReplaceFrom.has_value());
  EXPECT_EQ(scan.inputs[1].range, "7");
  EXPECT_FALSE(scan.inputs[1].skipOutlines);
  EXPECT_EQ(scan.settings.PageMode, "T");  // 'o' in option position; the last one wins
}

// Each value option takes the next argument unseen: "-sbj" takes "-x", "-t" takes "-My", and the
// first "-c" takes the second. That leaves a.pdf as the only input, with no label from "-My".
TEST(InputOptions, ValueOptionsConsumeTheirValuesWhateverTheyLookLike) {
  Scan scan({"-sbj", "-x", "-t", "-My", "-c", "-c", "a.pdf", "out.pdf"});
  EXPECT_EQ(scan.settings.InfoSubject, "-x");
  EXPECT_EQ(scan.settings.InfoTitle, "-My");
  EXPECT_EQ(scan.settings.InfoText, "-c");
  EXPECT_EQ(scan.Names(), Names{"a.pdf"});
  EXPECT_FALSE(scan.inputs[0].label.has_value());
}

// A bare "-t" takes the next argument, even a lone "=". With text attached, as in "-tAnnual", that
// text is the title and a.pdf must stay unconsumed as the input.
TEST(InputOptions, TitleFromTheOptionTextOrTheNextArgument) {
  Scan scan({"-t", "=", "a.pdf", "out.pdf"});
  EXPECT_EQ(scan.settings.InfoTitle, "=");
  EXPECT_EQ(scan.Names(), Names{"a.pdf"});
  Scan inline_title({"-tAnnual", "a.pdf", "out.pdf"});
  EXPECT_EQ(inline_title.settings.InfoTitle, "Annual");
  EXPECT_EQ(inline_title.Names(), Names{"a.pdf"});
}

// Both names are wrapped in parentheses, with backslashes and inner parentheses escaped.
// Unescaped, the \12 in the first name would read as an octal character code in a PDF literal
// string.
TEST(InputOptions, LinkReplacementIsStoredAsPdfLiterals) {
  Scan scan({"-s", "C:\\12\\a.pdf", "new(1).pdf", "a.pdf", "out.pdf"});
  EXPECT_EQ(scan.settings.LinkReplaceFrom, "(C:\\\\12\\\\a.pdf)");
  EXPECT_EQ(scan.settings.LinkReplaceTo, "(new\\(1\\).pdf)");
  EXPECT_EQ(scan.Names(), Names{"a.pdf"});
}

TEST(InputOptions, ValuesMayBeTheOutputNameButNothingBeyondIsRead) {
  {
    // "-c" at index 0 takes index 1 as its value, which leaves no argument to be an input.
    Scan scan({"-c", "out.pdf"});
    EXPECT_EQ(scan.settings.InfoText, "out.pdf");
    EXPECT_TRUE(scan.inputs.empty());
  }
  {
    Scan scan({"a.pdf", "-t", "out.pdf"});
    EXPECT_EQ(scan.settings.InfoTitle, "out.pdf");
    EXPECT_EQ(scan.Names(), Names{"a.pdf"});
  }
  {
    Scan scan({"-sbj", "out.pdf"});
    EXPECT_EQ(scan.settings.InfoSubject, "out.pdf");
    EXPECT_TRUE(scan.inputs.empty());
  }
  {
    Scan scan({"-s", "old.pdf", "out.pdf"});
    EXPECT_EQ(scan.settings.LinkReplaceFrom, "(old.pdf)");
    EXPECT_EQ(scan.settings.LinkReplaceTo, "(out.pdf)");
    EXPECT_TRUE(scan.inputs.empty());
  }
  {
    // Only one of the two values exists: the pair is dropped.
    Scan scan({"a.pdf", "-s", "out.pdf"});
    EXPECT_EQ(scan.Names(), Names{"a.pdf"});
    EXPECT_FALSE(scan.settings.LinkReplaceFrom.has_value());
    EXPECT_FALSE(scan.settings.LinkReplaceTo.has_value());
  }
  {
    // A value option that is itself the output name is not read as an option.
    Scan scan({"a.pdf", "-sbj"});
    EXPECT_EQ(scan.Names(), Names{"a.pdf"});
    EXPECT_FALSE(scan.settings.InfoSubject.has_value());
  }
}

// The second label replaces the first, and it stays in the settings although no input follows. The
// next call starts at the output name and still clears it. A start beyond the end, or an empty
// list, also gives kNoMoreInputs.
TEST(InputOptions, ScanReportsTheEndOfTheList) {
  RunSettings s;
  std::vector<std::string> args = {"-L", "-M", "out.pdf"};
  EXPECT_EQ(ScanInputOptions(args, 0, s, nullptr), kNoMoreInputs);
  EXPECT_EQ(s.InputLabel, "M");
  EXPECT_EQ(ScanInputOptions(args, 2, s, nullptr), kNoMoreInputs);
  EXPECT_FALSE(s.InputLabel.has_value());
  EXPECT_EQ(ScanInputOptions(args, 7, s, nullptr), kNoMoreInputs);
  std::vector<std::string> none;
  EXPECT_EQ(ScanInputOptions(none, 0, s, nullptr), kNoMoreInputs);
}

// The leading empty argument ends the global scan at 0. The input scan then steps over empty ones
// without losing the pending label, and the one before out.pdf does not count as an input.
TEST(InputOptions, EmptyArgumentsArePassedOver) {
  Scan scan({"", "-Tag", "", "a.pdf", "", "out.pdf"});
  EXPECT_EQ(scan.Names(), Names{"a.pdf"});
  EXPECT_EQ(scan.inputs[0].label, "Tag");
}

// The setting changes only when the scan passes "-2": from 0 it stops at a.pdf before reaching it,
// from 1 it reads it and returns 2. The call from 3 shows that a new scan does not clear it,
// unlike the label.
TEST(InputOptions, TwoUpStaysSetForLaterInputs) {
  RunSettings s;
  std::vector<std::string> args = {"a.pdf", "-2", "b.pdf", "c.pdf", "out.pdf"};
  EXPECT_EQ(ScanInputOptions(args, 0, s, nullptr), 0);
  EXPECT_FALSE(s.TwoUp);
  EXPECT_EQ(ScanInputOptions(args, 1, s, nullptr), 2);
  EXPECT_TRUE(s.TwoUp);
  EXPECT_EQ(ScanInputOptions(args, 3, s, nullptr), 3);
  EXPECT_TRUE(s.TwoUp);
}
