// The field tree of an input as its /AcroForm /Fields lists it.
#include <gtest/gtest.h>

#include <string>

#include "support/robust_fixture.h"

// Fields whose /Kids lead back to themselves end the walk of the tree.
TEST(HostileInput, FieldTreesEndWithASoundOutput) {
  using robust::Frame;
  using test_support::PdfBuilder;
  robust::ExpectSoundMerges({
      {"form fields whose kids loop",
       [] {
         return Frame("/Annots [11 0 R]", "/AcroForm << /Fields [10 0 R] >>", [](PdfBuilder& pdf) {
           pdf.Object(10, "<< /T (a) /Kids [11 0 R 10 0 R] >>");
           pdf.Object(11,
                      "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /T (b) /Kids [10 0 R]"
                      " /Rect [0 0 9 9] >>");
         });
       }},
  });
}
