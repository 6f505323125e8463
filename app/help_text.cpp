/*
 * Builds the texts for "--help" and "--version" as strings and leaves printing to the caller.
 * HelpText joins three constant blocks with two generated parts, the rows of LongOptionsHelp and
 * the line for kExitBadOptionValue. Those two follow the option table and the constant by
 * themselves, while the blocks have to be kept in step with the program by hand.
 */
#include "app/help_text.h"

#include "app/long_options.h"
#include "base/failure.h"

#ifndef MERGEPDF_VERSION
#error "MERGEPDF_VERSION comes from the build's project version"
#endif

namespace {

// The text starts right behind the opening bracket, so the help has no empty first line. It has to
// end with the long options heading and a line end, because the generated rows are joined straight
// onto it.
constexpr const char kHelpFront[] =
    R"(Usage: mergepdf [global switches] { [input options] input.pdf } output.pdf
       mergepdf --help | --version

Copies the selected pages of each input, in order, into one new PDF file.
The last argument is always the output file name; an input's file name is
the first argument in its place that does not begin with "-".

Global switches (at the very front):
  -o              overwrite the output file if it exists
  -x              stop at a missing input, a wrong password or a failed copy
  -z              write no outline (bookmarks) at all
  -y              one bookmark per input only, no "page N" bookmarks
  -xann           remove text annotations (notes) from the copied pages
  -h              do not import the first input's own outline
  -gMODE          page mode of the output: the first letter C (/UseOC),
                  F (/FullScreen), O (/UseOutlines), P (/UseNone),
                  T (/UseThumbs), either case
  -r:RANGE        page range of the first input
  -fn             keep the fonts of form fields as they are

Input options (in front of the input they belong to):
  -r:RANGE        pages of this input
  -h...           do not import this input's own outline
  -gMODE, -oMODE  page mode of the output; the last one wins
  -2...           two-up: pairs of pages side by side, from this input on
  -s FROM TO      in copied links, a file or URI target FROM becomes TO
  -c TEXT         document information of the output: lines /Key=Value
                  (a key without blanks); the first line of any other form
                  is the /Title and ends the text. -c @FILE reads the text
                  from FILE, -c @ from standard input
  -sbj TEXT       /Subject of the output's document information
  -tTITLE, -t TITLE
                  copy each input's document information with this /Title;
                  "=" keeps the input's own title
  -a...           rejected with a message; the run goes on
  -b..., -d...    ignored
  -LABEL          any other: the title of this input's bookmark, also shown
                  in the progress line
  The values of -s, -c, -sbj and -t are taken whatever they look like.
  -2, the page mode, -s, -c, -sbj and -t hold for the rest of the run; a
  range, -h, a label and the long options for the next input only.

Long options (--NAME=VALUE; in front of an input unless marked global):
)";

// Breaks off inside the exit code table, where HelpText puts its generated line. The bracketed
// numbers are the codes modulo 256: 1001 - 3 * 256 = 233, and likewise 239 and 241. A changed code
// needs both numbers changed here.
constexpr const char kHelpBack[] =
    R"(  Any other argument that begins with "--" is taken as a bookmark title,
  as it always was, and a line on standard error says so.

Page ranges:
  (none) or 0     all pages
  3, 3-           page 3 to the last page
  2-5             pages 2 to 5
  -4              pages 1 to 4
  5-2             pages 5, 4, 3, 2, in that order (from the last page when
                  5 lies beyond it); such pages get no bookmarks, no two-up
                  placement and no annotation removal

Control files:
  -@PATH          is replaced by the lines of PATH, one argument a line
                  (at most 5011 characters, ended by a line end or "^");
                  empty lines and lines beginning with "#" give nothing; a
                  line beginning with "-" that holds a blank gives two
                  arguments, split at the first blank; -@ lines nest

Exit codes (a POSIX shell sees them modulo 256):
  0               every input was found and copied
  1001 (233)      an input was not found
  1007 (239)      the output exists and -o was not given
  1009 (241)      the pages of an input failed to copy, or a control file
                  could not be read
)";

// Takes up the exit code table again, so its first row must bring its own two leading blanks.
constexpr const char kHelpEnd[] = R"(  22              with -x: an input's password failed
  other           the system error of creating or closing the output

Environment:
  MERGEPDF_DEBUG=1  the PDF engine's diagnostic log goes to standard error
                  (why an input was skipped, a rebuilt cross-reference)
)";

}  // namespace

std::string HelpText() {
  // The low eight bits are what a POSIX shell sees of the code, as in the fixed rows of the table.
  std::string badValue =
      std::to_string(kExitBadOptionValue) + " (" + std::to_string(kExitBadOptionValue & 0xFF) + ")";
  // Pads the code to 16 characters; with the two blanks put in front, the description starts in
  // column 18 like the other rows. A longer text would be cut here.
  badValue.resize(16, ' ');
  // LongOptionsHelp() returns a std::string, which makes each + a concatenation; two of the
  // constant blocks side by side would be two pointers, which cannot be added.
  return kHelpFront + LongOptionsHelp() + kHelpBack + "  " + badValue +
         "a long option's value is wrong or missing; nothing was\n"
         "                  written\n" +
         kHelpEnd;
}

// The leading std::string is needed for the same reason: the macro is expected to be a quoted
// literal.
std::string VersionText() {
  return std::string("mergepdf ") + MERGEPDF_VERSION + "\n";
}
