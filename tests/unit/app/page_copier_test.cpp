// The page copy follows link actions chained by /Next however long the
// chain, so that no copied object points at one that was never written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/merge_input.h"
#include "app/switches.h"
#include "pdf/write/pdf_output.h"
#include "support/pdf_builder.h"

namespace {

using test_support::PdfBuilder;

// Builds a one-page PDF whose link annotation starts a chain of 6000 URI actions, copies it
// through MergeInput into a PdfOutput, and counts the actions that reach the output file. The
// input is read back from disk, so it must be written in full before Open, and the output must be
// closed before it is searched.
TEST(PageCopierTest, ALongChainOfNextActionsIsCopiedWhole) {
  char pattern[] = "/tmp/pagecopier-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  const int chain = 6000;
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>");
  b.Object(4, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A 10 0 R >>");
  // Action i is object 10 + i and names object 11 + i as its /Next. The last one, object 6009, has
  // no /Next and ends the chain.
  for (int i = 0; i < chain; ++i) {
    std::string action = "<< /S /URI /URI (http://example.org/" + std::to_string(i) + ")";
    if (i + 1 < chain) action += " /Next " + std::to_string(11 + i) + " 0 R";
    b.Object(10 + i, action + " >>");
  }
  b.StartXref(b.Xref("/Root 1 0 R"));
  std::string in = dir + "/in.pdf";
  std::ofstream(in, std::ios::binary) << b.text();

  std::string out = dir + "/out.pdf";
  RunSettings settings;
  {
    // Declared before the input that holds a pointer to it, so it is destroyed after that input.
    PdfOutput output;
    ASSERT_TRUE(output.Create(out.c_str()));
    MergeInput input(settings, &output, nullptr, in);
    ASSERT_TRUE(input.Open(in.c_str()));
    ASSERT_TRUE(input.BeginCopy(&output, {1, -1}));
    input.FinishPages();
    input.Close();
    ASSERT_TRUE(output.Close());
  }
  std::ifstream file(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int written = 0;
  // Each action holds "/URI /URI (http", which matches this text once, so matches equal actions.
  for (size_t at = text.find("/URI (http"); at != std::string::npos;
       at = text.find("/URI (http", at + 1))
    ++written;
  EXPECT_EQ(written, chain);
  // The structural check runs only where qpdf is installed.
  if (std::system("command -v qpdf >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("qpdf --check '" + out + "' >/dev/null 2>&1").c_str()), 0);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
