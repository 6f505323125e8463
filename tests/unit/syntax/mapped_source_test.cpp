// A document source over a mapped file reads straight from the mapping; it
// must deliver exactly what the block-reading source delivers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_stream.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_lexer.h"
#include "pdf/syntax/raw_input.h"

namespace {

// RawInput over a FileStream, with or without the stream's view.
class StreamInput : public RawInput {
 public:
  // The stream is held by reference, so it must outlive this object, and both share one read
  // position.
  StreamInput(FileStream& stream, bool offerView) : m_stream(stream), m_offerView(offerView) {}
  int ReadRaw(unsigned char* buffer, int n) override { return m_stream.Read(buffer, n); }
  bool InputAtEnd() override { return m_stream.AtEnd(); }
  const unsigned char* InputView(int64_t* available) override {
    // Falling back to the base class withholds the stream's view, so the same file can also be
    // read in blocks for comparison.
    if (!m_offerView) return RawInput::InputView(available);
    return m_stream.View(available);
  }

 private:
  FileStream& m_stream;
  bool m_offerView;
};

class MappedSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mapped-source-XXXXXX";
    // mkstemp creates the file and writes the chosen name over the X characters, so pattern has to
    // be a writable array and is copied to m_path only afterwards.
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    m_path = pattern;
  }
  void TearDown() override { unlink(m_path.c_str()); }
  // The temporary ofstream is destroyed at the end of the statement, which flushes and closes the
  // file before a test opens it for reading.
  void Write(const std::string& bytes) { std::ofstream(m_path, std::ios::binary) << bytes; }

  // Tokens (type and text) of the file from offset on, and the offset the
  // source ends at.
  std::vector<std::string> Tokens(bool mapped, int64_t offset, int64_t* end) {
    FileStream stream;
    EXPECT_EQ(stream.OpenRead(m_path.c_str()), 0);
    // The stream must stand at offset before the source reads from it; the source gets the same
    // number so that its positions agree with the file's.
    stream.Seek(offset, 0);
    StreamInput input(stream, mapped);
    DocumentSource source(&input, offset);
    EXPECT_EQ(source.Mapped(), mapped && stream.IsMapped());
    PdfLexer lexer(&source, true, ' ');
    std::vector<std::string> tokens;
    for (int i = 0; i < 100000; ++i) {
      lexer.GetToken();
      if (lexer.type == TokEnd) break;
      std::string text(lexer.text.data(), static_cast<size_t>(lexer.text.length()));
      // These two kinds are compared by number and generation, so "2 0 R" adds "2/0" after its
      // type.
      if (lexer.type == TokReference || lexer.type == TokObjectHeader)
        text = std::string(lexer.NumberText()) + "/" + lexer.GenerationText();
      tokens.push_back(std::to_string(lexer.type) + ":" + text);
    }
    *end = source.Position();
    return tokens;
  }

  std::string m_path;
};

TEST_F(MappedSourceTest, MappedAndBlockReadsGiveTheSameTokens) {
  std::string body = "%PDF-1.4\n1 0 obj\n<< /Type /Page /Kids [ 2 0 R 3 0 R ] /N 12 >>\nendobj\n";
  // Long tokens and look-aheads that cross the 1024-byte blocks.
  body += "(" + std::string(3000, 'x') + ") <" + std::string(2500, 'a') + "> /" +
          std::string(1500, 'n') + "\n";
  for (int i = 0; i < 400; ++i) body += std::to_string(i) + " 0 R " + std::to_string(i) + " ";
  // The last "12" makes the look-ahead for a reference or header run into the end of the file.
  body += "7\r\n0 obj 12";
  Write(body);
  // Offset 9 is just past the "%PDF-1.4" line; 1000 and 1023 fall inside the 3000-character
  // string, which starts at 70.
  for (int64_t offset : {0, 9, 1000, 1023}) {
    SCOPED_TRACE(offset);
    int64_t blockEnd = 0;
    int64_t mappedEnd = 0;
    std::vector<std::string> blocks = Tokens(false, offset, &blockEnd);
    std::vector<std::string> mapped = Tokens(true, offset, &mappedEnd);
    // Two empty lists would also compare equal, so this proves that tokens were really read.
    EXPECT_GT(blocks.size(), 400u);
    EXPECT_EQ(mapped, blocks);
    EXPECT_EQ(mappedEnd, blockEnd);
  }
}

TEST_F(MappedSourceTest, ViewIsTheRestOfTheFileAndDoesNotMove) {
  Write("0123456789");
  FileStream stream;
  ASSERT_EQ(stream.OpenRead(m_path.c_str()), 0);
  ASSERT_TRUE(stream.IsMapped());
  int64_t available = 0;
  stream.Seek(4, 0);
  const unsigned char* view = stream.View(&available);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(available, 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), 6), "456789");
  EXPECT_EQ(stream.Tell(), 4);
  // Whence 2 counts from the end of the file, so no bytes remain to be viewed.
  stream.Seek(0, 2);
  EXPECT_EQ(stream.View(&available), nullptr);
  EXPECT_EQ(available, 0);
  EXPECT_EQ(stream.Close(), 0);
}

TEST_F(MappedSourceTest, AnEmptyFileIsReadWithoutAMapping) {
  Write("");
  FileStream stream;
  ASSERT_EQ(stream.OpenRead(m_path.c_str()), 0);
  EXPECT_FALSE(stream.IsMapped());
  // Starting at 1 shows that View itself stores the 0.
  int64_t available = 1;
  EXPECT_EQ(stream.View(&available), nullptr);
  EXPECT_EQ(available, 0);
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), 0);
  EXPECT_TRUE(stream.AtEnd());
}

}  // namespace
