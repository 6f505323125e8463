/*
 * Drives MergeApp as a calling program does: arguments are added one by one, Run is called, and
 * then the stored arguments, the result code and the two captured consoles are compared. Control
 * files are expanded while arguments are being added, so their messages and their failure code are
 * there before Run; switches take effect only in Run. Most inputs named here do not exist, which
 * lets a run go through its scan and end with 1001 without writing an output. The last test builds
 * a damaged PDF and merges it for real.
 */
#include "app/merge_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/pdf_builder.h"
#include "unit/app/console_capture.h"

namespace {

using Args = std::vector<std::string>;

// Gives each test a directory of its own, removed with all its content afterwards, and a fresh
// pair of captured consoles.
class MergeAppTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be an array that can be changed and
    // not a pointer to a literal.
    char pattern[] = "/tmp/mergeapp-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  // Writes a control file and yields its path.
  std::string Control(const std::string& name, const std::string& bytes) {
    std::string path = m_dir + "/" + name;
    // Binary mode keeps carriage returns and line feeds exactly as the test gives them. The
    // temporary stream is closed by the end of the statement, so the file is complete when its
    // path is returned; a second call with the same name replaces the content.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static void Add(MergeApp& app, const std::string& arg) { app.AddArgument(arg.c_str()); }

  std::string m_dir;
  ConsoleCapture m_out;
  ConsoleCapture m_err;
};

// One argument cannot name both an input and an output, so it is treated like none: the usage text
// goes to standard output and the result is 0.
TEST_F(MergeAppTest, FewerThanTwoArgumentsPrintTheUsageText) {
  for (int count = 0; count < 2; ++count) {
    ConsoleCapture out, err;
    MergeApp app(out.file(), err.file());
    if (count == 1) app.AddArgument("only.pdf");
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(out.text(), "Merge PDF Pages - A helper-program for Quelmoriz.\n\n");
    EXPECT_EQ(err.text(), "");
  }
}

TEST_F(MergeAppTest, ArgumentsAreStoredInOrderWithoutInterpretation) {
  MergeApp app(m_out.file(), m_err.file());
  std::string out = m_dir + "/out.pdf";
  for (const std::string& arg : Args{"-o", "-x", "-h", "in.pdf", out}) Add(app, arg);
  EXPECT_EQ(app.Arguments(), (Args{"-o", "-x", "-h", "in.pdf", out}));
  EXPECT_FALSE(app.Settings().OverwriteOutput);  // nothing is read before Run
  EXPECT_EQ(app.Run(), 1001);
  EXPECT_TRUE(app.Settings().OverwriteOutput);
  EXPECT_TRUE(app.Settings().AbortOnError);
  EXPECT_EQ(m_out.text(), "");
  // With AbortOnError set, the message for a missing input ends in "abort"; without it, as in the
  // next test, the input is "skipped" and the scan goes on.
  EXPECT_EQ(m_err.text(), "in.pdf not found, abort.\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(MergeAppTest, RunScansEveryInputAndReportsIllegalSwitches) {
  MergeApp app(m_out.file(), m_err.file());
  for (const std::string& arg :
       Args{"-abc", "a.pdf", "-sbj", "Report", "b.pdf", m_dir + "/out.pdf"})
    Add(app, arg);
  EXPECT_EQ(app.Run(), 1001);
  // The message for the illegal switch has no line end of its own, so the one for a.pdf follows on
  // the same line.
  EXPECT_EQ(m_err.text(),
            "illegal switch \"-abc\". a.pdf not found, skipped\nb.pdf not found, skipped\n");
  EXPECT_EQ(app.Settings().InfoSubject, "Report");
}

TEST_F(MergeAppTest, ControlFileLines) {
  std::string path = Control("args.txt",
                             "-r:2-5\n"
                             "-sbj Quarterly report\n"
                             "C:\\Doc files\\a.pdf\n"
                             "-My Title\n"
                             "# a comment\n"
                             "\n"
                             "a.pdf^b.pdf\n"
                             "-x \n"
                             "two  spaces\n"
                             "-k a  b \n"
                             "last.pdf");  // no line end
  MergeApp app(m_out.file(), m_err.file());
  Add(app, "first");
  Add(app, "-@" + path);
  Add(app, "after");
  // The file's arguments stand where it was named, between "first" and "after". A line that starts
  // with a dash is split at its first space only, so "-k a  b " gives "-k" and "a  b ", and "-x "
  // gives "-x" and an empty argument. Other lines keep their spaces, a caret ends the line's text,
  // and comment lines and empty lines give nothing.
  EXPECT_EQ(app.Arguments(),
            (Args{"first", "-r:2-5", "-sbj", "Quarterly report", "C:\\Doc files\\a.pdf", "-My",
                  "Title", "a.pdf", "-x", "", "two  spaces", "-k", "a  b ", "last.pdf", "after"}));
  EXPECT_EQ(app.ResultCode(), 0);
  EXPECT_EQ(m_err.text(), "");
}

TEST_F(MergeAppTest, CarriageReturnsAndLineFeedsGiveTheSameArguments) {
  Args expected = {"a.pdf", "-t", "T x", "out.pdf"};
  // The last text also mixes both kinds of line end and adds empty lines, none of which may turn
  // into an empty argument.
  for (const char* text : {"a.pdf\n-t T x\nout.pdf\n", "a.pdf\r\n-t T x\r\nout.pdf\r\n",
                           "a.pdf\r-t T x\rout.pdf", "\n\na.pdf\n\r\n-t T x\nout.pdf\n\n"}) {
    MergeApp app(m_out.file(), m_err.file());
    Add(app, "-@" + Control("lines.txt", text));
    EXPECT_EQ(app.Arguments(), expected);
  }
}

// The kept characters have the indices 0 to 5010. The rest of the line is dropped and does not
// start another argument, hence three arguments in all; a line of exactly 5011 characters stays
// whole, even without a line end.
TEST_F(MergeAppTest, OverlongLinesKeepTheir5011FirstCharacters) {
  std::string longLine(6000, 'p');
  longLine[5010] = 'E';  // last kept character
  longLine[5011] = 'X';  // first dropped one
  MergeApp app(m_out.file(), m_err.file());
  Add(app, "-@" + Control("long.txt", longLine + "\nnext.pdf\n" + std::string(5011, 'q')));
  ASSERT_EQ(app.Arguments().size(), 3u);
  EXPECT_EQ(app.Arguments()[0].size(), 5011u);
  EXPECT_EQ(app.Arguments()[0].back(), 'E');
  EXPECT_EQ(app.Arguments()[1], "next.pdf");
  EXPECT_EQ(app.Arguments()[2], std::string(5011, 'q'));
}

TEST_F(MergeAppTest, MissingControlFileIsReportedAndTheOtherArgumentsStillCount) {
  MergeApp app(m_out.file(), m_err.file());
  std::string missing = m_dir + "/missing.txt";
  Add(app, "-@" + missing);
  Add(app, "a.pdf");
  Add(app, "-@");
  Add(app, "-@" + m_dir);  // a directory is no control file either
  Add(app, m_dir + "/out.pdf");
  EXPECT_EQ(m_err.text(), "Cannot open control file (" + missing + ")\n" +
                              "Cannot open control file ()\n" + "Cannot open control file (" +
                              m_dir + ")\n");
  // A control file that cannot be opened leaves nothing in the list, not even its own "-@"
  // argument.
  EXPECT_EQ(app.Arguments(), (Args{"a.pdf", m_dir + "/out.pdf"}));
  EXPECT_EQ(app.ResultCode(), 1009);
  // The missing input is the later failure, and its code replaces 1009.
  EXPECT_EQ(app.Run(), 1001);
}

// The failed control file leaves no argument, so Run prints the usage text, but it returns the
// earlier failure's code and not 0.
TEST_F(MergeAppTest, UsageTextStillReturnsAControlFileFailure) {
  MergeApp app(m_out.file(), m_err.file());
  Add(app, "-@" + m_dir + "/missing.txt");
  EXPECT_EQ(app.Run(), 1009);
  EXPECT_EQ(m_out.text(), "Merge PDF Pages - A helper-program for Quelmoriz.\n\n");
}

// The inner file is named twice and read twice: the first reading is over when the second begins,
// so this is no cycle.
TEST_F(MergeAppTest, ControlFilesNest) {
  std::string inner = Control("inner.txt", "b.pdf\n-Label c\n");
  std::string outer = Control("outer.txt", "a.pdf\n-@" + inner + "\nd.pdf\n-@" + inner + "\n");
  MergeApp app(m_out.file(), m_err.file());
  Add(app, "-@" + outer);
  EXPECT_EQ(app.Arguments(),
            (Args{"a.pdf", "b.pdf", "-Label", "c", "d.pdf", "b.pdf", "-Label", "c"}));
  EXPECT_EQ(app.ResultCode(), 0);
}

// Only the inner mention is refused; the lines after it are still read, so b.pdf is in the list.
TEST_F(MergeAppTest, AControlFileThatIncludesItselfIsNotReadAgain) {
  std::string self = m_dir + "/self.txt";
  Control("self.txt", "a.pdf\n-@" + self + "\nb.pdf\n");
  MergeApp app(m_out.file(), m_err.file());
  Add(app, "-@" + self);
  EXPECT_EQ(app.Arguments(), (Args{"a.pdf", "b.pdf"}));
  EXPECT_EQ(m_err.text(), "Control file (" + self + ") includes itself, not read again\n");
  EXPECT_EQ(app.ResultCode(), 1009);
}

// The link has another path than a.txt but leads to the same file, so comparing the names alone
// would not find the cycle. The message shows the path as it was written, and both files are read
// to their ends: 1, 3, 4, 2.
TEST_F(MergeAppTest, ACycleThroughOtherFilesAndLinksIsStopped) {
  std::string a = m_dir + "/a.txt", b = m_dir + "/b.txt", link = m_dir + "/link.txt";
  ASSERT_EQ(symlink(a.c_str(), link.c_str()), 0);
  Control("a.txt", "1\n-@" + b + "\n2\n");
  Control("b.txt", "3\n-@" + link + "\n4\n");
  MergeApp app(m_out.file(), m_err.file());
  Add(app, "-@" + a);
  EXPECT_EQ(app.Arguments(), (Args{"1", "3", "4", "2"}));
  EXPECT_EQ(m_err.text(), "Control file (" + link + ") includes itself, not read again\n");
  EXPECT_EQ(app.ResultCode(), 1009);
}

TEST_F(MergeAppTest, AnOverlongChainOfControlFilesIsCut) {
  // Five files more than the limit, each giving its own number and then naming the next. Files 0
  // up to the limit minus one are read, one argument each, and a single message names the first
  // file beyond them.
  const int files = MergeApp::kMaxControlDepth + 5;
  for (int i = 0; i < files; ++i)
    Control("c" + std::to_string(i) + ".txt",
            std::to_string(i) + "\n-@" + m_dir + "/c" + std::to_string(i + 1) + ".txt\n");
  MergeApp app(m_out.file(), m_err.file());
  Add(app, "-@" + m_dir + "/c0.txt");
  ASSERT_EQ(app.Arguments().size(), static_cast<size_t>(MergeApp::kMaxControlDepth));
  EXPECT_EQ(app.Arguments().back(), std::to_string(MergeApp::kMaxControlDepth - 1));
  std::string cut = m_dir + "/c" + std::to_string(MergeApp::kMaxControlDepth) + ".txt";
  EXPECT_EQ(m_err.text(), "Control files nested too deeply, (" + cut + ") not read\n");
  EXPECT_EQ(app.ResultCode(), 1009);
}

// A calling program's list of a million inputs: every line is taken, in
// order, with the usual splitting, and the list is held without a string
// per argument in memory.
TEST_F(MergeAppTest, AControlFileOfAMillionLinesIsTakenWhole) {
  std::string lines;
  for (int i = 0; i < 1000000; ++i) {
    if (i % 1000 == 0) lines += "# part " + std::to_string(i / 1000) + "\n";
    // True for 7, 100007 and so on up to 900007, ten times in a million. Each of these lines gives
    // two arguments, so "-Label" and "7" take the places 7 and 8 and in8.pdf moves to 9.
    lines += i % 100000 == 7 ? "-Label " + std::to_string(i) + "\n"
                             : "/data/inputs/in" + std::to_string(i) + ".pdf\n";
  }
  MergeApp app(m_out.file(), m_err.file());
  Add(app, "-@" + Control("million.txt", lines));
  const std::vector<std::string> args = app.Arguments();
  ASSERT_EQ(args.size(), 1000010u);  // ten option lines give two arguments each
  EXPECT_EQ(args[0], "/data/inputs/in0.pdf");
  EXPECT_EQ(args[7], "-Label");
  EXPECT_EQ(args[8], "7");
  EXPECT_EQ(args[9], "/data/inputs/in8.pdf");
  EXPECT_EQ(args.back(), "/data/inputs/in999999.pdf");
  EXPECT_EQ(app.ResultCode(), 0);
}

TEST_F(MergeAppTest, EveryArgumentIsKeptSoTheOutputNameIsTheRealLastOne) {
  std::string lines;
  for (int i = 0; i < 150000; ++i) lines += "in" + std::to_string(i) + ".pdf\n";
  lines += m_dir + "/out.pdf\n";
  MergeApp app(m_out.file(), m_err.file());
  Add(app, "-o");
  Add(app, "-@" + Control("many.txt", lines));
  // The switch -o, 150000 inputs and the output name. As -o takes place 0, each input stands one
  // place after its number.
  ASSERT_EQ(app.Arguments().size(), 150002u);
  EXPECT_EQ(app.Arguments()[100000], "in99999.pdf");
  EXPECT_EQ(app.Arguments().back(), m_dir + "/out.pdf");
  EXPECT_EQ(app.Run(), 1001);  // every input is missing: no output is written
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/out.pdf"));
}

}  // namespace

namespace {

// The table declares entries 0 to 3, so the pages 8 and 9 are not in it and have to be found in
// the file's bytes. The test asks for a result of 0 and an output file; it does not look at the
// pages in it.
TEST_F(MergeAppTest, TwoUpKeepsAPageNumberedBeyondTheTrailersSize) {
  // A damaged table and a trailer without /Size leave pages whose numbers
  // lie past the index; the first page of a pair is kept while its partner is read, and
  // must outlive the walk step that read it (the sanitizer build sees it).
  test_support::PdfBuilder pdf = test_support::PdfBuilder::Plain();
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [8 0 R 9 0 R] /Count 2 >>");
  pdf.Object(8, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  pdf.Object(9, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  int64_t xref = pdf.End();
  std::string table = "xref\n0 4\n0000000000 65535 f\r\n";
  for (int n = 1; n <= 2; ++n) {
    char line[32];
    // An entry is 20 bytes long: ten digits, a space, five digits, a space, the letter and two
    // bytes of line end. With the closing zero it fits the buffer of 32.
    std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(pdf.Offset(n)));
    table += line;
  }
  // A damaged entry: the objects the table does not list are then looked
  // up in an index rebuilt from the file.
  table += "0000000594`00000 n\r\n";
  // The damaged entry keeps the length of 20 bytes; only the space after its offset is replaced by
  // another character.
  pdf.Raw(table + "trailer\n<< /Root 1 0 R >>\n").StartXref(xref);
  std::string text = pdf.text();
  std::string input = Control("beyond.pdf", text);
  std::string output = m_dir + "/out.pdf";
  MergeApp app(m_out.file(), m_err.file());
  for (const std::string& arg : Args{"-o", "-2", input, output}) Add(app, arg);
  EXPECT_EQ(app.Run(), 0);
  struct stat st {};
  EXPECT_EQ(::stat(output.c_str(), &st), 0);
}

}  // namespace
