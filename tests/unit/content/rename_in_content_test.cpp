// Renaming resource names in content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/content/rename_in_content.h"
#include "pdf/write/stream_buffer.h"

namespace {

std::string Renamed(const std::string& content, const char* from, const char* to) {
  StreamBuffer buffer;
  buffer.bytes.Append(content);
  RenameInContent(buffer, from, to);
  return std::string(buffer.bytes.view());
}

TEST(RenameInContentTest, FontSelectionsChangeOnlyTheName) {
  DiagCapture diag;
  EXPECT_EQ(Renamed("BT /F1 12 Tf (x /F1) Tj /F10 9 Tf /F1 9.5 Tf ET", "/F1", "/f17"),
            "BT /f17 12 Tf (x /F1) Tj /F10 9 Tf /f17 9.5 Tf ET");
  EXPECT_EQ(diag.text(), "");
}

TEST(RenameInContentTest, OtherUsesAreRenamedAndReported) {
  DiagCapture diag;
  EXPECT_EQ(Renamed("q /Im1 Do Q q /Im1 Do Q", "/Im1", "/f9"), "q /f9 Do Q q /f9 Do Q");
  EXPECT_TRUE(diag.Contains("possibly changed non-font name (/Im1)\n")) << diag.text();
  // The report shows the content from ten bytes before the end of the name.
  EXPECT_TRUE(diag.Contains("stream is q /Im1 Do Q q /Im1 Do Q\n")) << diag.text();
  EXPECT_TRUE(diag.Contains("token is 'Q'\n")) << diag.text();
}

TEST(RenameInContentTest, NamesAtTheEdgesOfTheContent) {
  DiagCapture diag;
  // Ended by the next name, and by the end of the content.
  EXPECT_EQ(Renamed("/F1/F1 Tf", "/F1", "/f2"), "/f2/F1 Tf");
  EXPECT_EQ(Renamed("0 g /F1", "/F1", "/f2"), "0 g /f2");
  EXPECT_EQ(Renamed("/F1 8 Tf", "/F1", "/LongerName"), "/LongerName 8 Tf");
  // A name among the two tokens looked at after an occurrence stays.
  EXPECT_EQ(Renamed("/F1 /F1 Tf /F1 1 Tf", "/F1", "/f2"), "/f2 /F1 Tf /f2 1 Tf");
  EXPECT_EQ(Renamed("no names here", "/F1", "/f2"), "no names here");
}

TEST(RenameInContentTest, AllChangesOfAPageGoInOnePass) {
  // /F1 becomes /f5 while /f5 becomes /f7: renaming one after the other
  // would turn both into /f7.
  std::vector<NameChange> changes(2);
  changes[0].from = DynString("/F1");
  changes[0].to = DynString("/f5");
  changes[1].from = DynString("/f5");
  changes[1].to = DynString("/f7");
  StreamBuffer buffer;
  buffer.bytes.Append("/F1 1 Tf /f5 2 Tf");
  RenameInContent(buffer, changes.data(), 2);
  EXPECT_EQ(std::string(buffer.bytes.view()), "/f5 1 Tf /f7 2 Tf");
}

TEST(RenameInContentTest, ContentAfterAStrayCharacterIsKept) {
  EXPECT_EQ(Renamed("/F1 1 Tf } /F1 1 Tf", "/F1", "/f2"), "/f2 1 Tf } /F1 1 Tf");
}

}  // namespace
