// Small inputs built to make the reader or the copy recurse, loop or grow
// without end: each must merge to a sound output (or fail cleanly) without
// overflowing the stack. Under the sanitizer build these also show any
// read out of bounds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/robust_fixture.h"

namespace {

using robust::Merge;
using robust::OnePage;
using robust::ReadEverything;
using robust::TempDir;
using test_support::PdfBuilder;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The one-page frame with extra page entries and catalog entries.
std::string Frame(const std::string& pageEntries, const std::string& catalogEntries,
                  const std::function<void(PdfBuilder&)>& more = nullptr) {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R " +
                    pageEntries + " >>");
  pdf.Stream(4, "", "0 0 1 rg 10 10 50 50 re f");
  if (more) more(pdf);
  return pdf.Finish();
}

struct HostileCase {
  const char* name;
  std::function<std::string()> build;
  // Everything reachable is carried over; false where the copy stops at
  // its nesting bound and leaves references to objects it did not write.
  bool complete = true;
};

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      {"arrays nested 100000 deep",
       [] { return Frame("/X " + Repeat("[", 100000) + Repeat("]", 100000), ""); }},
      {"dictionaries nested 50000 deep",
       [] { return Frame("/X " + Repeat("<< /A ", 50000) + Repeat(">> ", 50000), ""); }},
      {"strings nested 100000 deep",
       [] { return Frame("/X " + Repeat("(", 100000) + Repeat(")", 100000), ""); }},
      {"array of 150000 elements", [] { return Frame("/X [" + Repeat("1 ", 150000) + "]", ""); }},
      {"chain of 5000 objects through one key",
       [] {
         return Frame("/Resources 10 0 R", "", [](PdfBuilder& pdf) {
           for (int i = 0; i < 5000; ++i)
             pdf.Object(10 + i, i < 4999 ? "<< /X " + std::to_string(11 + i) + " 0 R >>" : "<< >>");
         });
       },
       false},
      {"outline of 5000 items in one /Next chain",
       [] {
         return Frame("", "/Outlines 10 0 R", [](PdfBuilder& pdf) {
           const int n = 5000;
           pdf.Object(10, "<< /Type /Outlines /First 11 0 R /Last " + std::to_string(10 + n) +
                              " 0 R /Count " + std::to_string(n) + " >>");
           for (int i = 1; i <= n; ++i) {
             std::string item = "<< /Title (t) /Parent 10 0 R /Dest [3 0 R /Fit]";
             if (i < n) item += " /Next " + std::to_string(11 + i) + " 0 R";
             if (i > 1) item += " /Prev " + std::to_string(9 + i) + " 0 R";
             pdf.Object(10 + i, item + " >>");
           }
         });
       }},
      {"outline items that loop through /Next and /First",
       [] {
         return Frame("", "/Outlines 10 0 R", [](PdfBuilder& pdf) {
           pdf.Object(10, "<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>");
           pdf.Object(11, "<< /Title (a) /Parent 10 0 R /Next 12 0 R /First 12 0 R >>");
           pdf.Object(12, "<< /Title (b) /Parent 11 0 R /Next 11 0 R /First 11 0 R >>");
         });
       }},
      {"name tree whose kids loop",
       [] {
         return Frame("/Annots [12 0 R]", "/Names << /Dests 10 0 R >>", [](PdfBuilder& pdf) {
           pdf.Object(10, "<< /Kids [11 0 R 10 0 R] >>");
           pdf.Object(11, "<< /Kids [10 0 R 11 0 R] /Limits [(a) (z)] >>");
           pdf.Object(12, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest (m) >>");
         });
       }},
      {"form fields whose kids loop",
       [] {
         return Frame("/Annots [11 0 R]", "/AcroForm << /Fields [10 0 R] >>", [](PdfBuilder& pdf) {
           pdf.Object(10, "<< /T (a) /Kids [11 0 R 10 0 R] >>");
           pdf.Object(11,
                      "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /T (b) /Kids [10 0 R]"
                      " /Rect [0 0 9 9] >>");
         });
       }},
      {"stream lengths that refer to each other",
       [] {
         return Frame("/X [10 0 R 11 0 R 12 0 R]", "", [](PdfBuilder& pdf) {
           pdf.Object(10, "<< /Length 11 0 R >>\nstream\nabc\nendstream");
           pdf.Object(11, "<< /Length 10 0 R >>\nstream\nabc\nendstream");
           pdf.Object(12, "12 0 R 0 R");
         });
       }},
  };
  return cases;
}

TEST(HostileInput, EndsWithASoundOutput) {
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string pdf = c.build();
    EXPECT_TRUE(ReadEverything(pdf));
    TempDir dir;
    ASSERT_EQ(Merge(dir, pdf, {"-xann"}), 0);
    output_check::Report report = output_check::Check(dir.Read("out.pdf"));
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.pages, 1);
    if (c.complete) {
      EXPECT_EQ(report.dangling, "");
    }
  }
}

TEST(HostileInput, LongPrevChainOpens) {
  // 3000 updates, each a table with only the free entry.
  std::string pdf = OnePage().Finish();
  size_t prev = pdf.rfind("\nxref") + 1;
  for (int i = 0; i < 3000; ++i) {
    size_t at = pdf.size();
    pdf += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " +
           std::to_string(prev) + " >>\n";
    prev = at;
  }
  pdf += "startxref\n" + std::to_string(prev) + "\n%%EOF\n";
  int read = 0;
  ASSERT_TRUE(ReadEverything(pdf, &read));
  EXPECT_EQ(read, 4);
}

}  // namespace
