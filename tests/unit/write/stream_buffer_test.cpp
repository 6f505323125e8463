/*
 * Checks how a StreamBuffer's bytes end up as a stream object, as inline content and as decoded
 * data. The writing tests send a buffer through a PdfOutput to a scratch file, close that output,
 * and only then read the file back and cut it into objects, so they compare the bytes on disk.
 * Decoding is tested without a file, on stream values built in memory.
 */
#include "pdf/write/stream_buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_output.h"
#include "unit/write/writer_fixture.h"

namespace {

// Numbers handed out by PdfOutput carry this offset, while the file shows them without it: T + 1
// is written as object 1.
constexpr int T = TokenWriter::kTagged;

// Holds at most 65536 bytes of output; for more, uncompress reports an error and the marker text
// is returned, which equals none of the test inputs.
std::string Inflate(const std::string& data) {
  std::string out(1 << 16, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK)
    return "<inflate failed>";
  out.resize(size);
  return out;
}

// Adds a pair of its own to the stream dictionary; the compressed test expects it ahead of /Filter
// and /Length.
class ExtraEntries : public StreamBuffer {
 public:
  void WriteExtraEntries(PdfOutput& output) override {
    output.WriteToken("/Subtype");
    output.WriteToken("/Form");
  }
};

}  // namespace

using StreamBufferTest = WriterTest;

TEST_F(StreamBufferTest, UncompressedStreamObjectLayout) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  StreamBuffer buffer;
  buffer.bytes.Append("q 1 0 0 1 0 0 cm Q\n");
  // Passing 0 lets the buffer take a new object number, here the first one.
  int number = buffer.WriteStreamObject(out, 0);
  EXPECT_EQ(number, T + 1);
  out.Close();
  ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
  EXPECT_EQ(parsed.objects.at(1).body,
            "<< /Length 19 >>\r\nstream\r\nq 1 0 0 1 0 0 cm Q\nendstream\r\n");
}

TEST_F(StreamBufferTest, CompressedStreamIsZlibPlusOneLineFeed) {
  // Empty data matters too: its zlib form still has bytes, so the stream is not empty even then.
  for (const std::string& data : {std::string("BT /F1 12 Tf (hello) Tj ET\n"), std::string()}) {
    SCOPED_TRACE(data.size());
    PdfOutput out;
    ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
    ExtraEntries buffer;
    buffer.compress = 1;
    buffer.bytes.Append(data);
    int reserved = out.NewObjectNumber();
    out.NewObjectNumber();
    EXPECT_EQ(buffer.WriteStreamObject(out, reserved), reserved);
    // The same number cannot be written twice; nothing more is written.
    int64_t position = out.Position();
    EXPECT_EQ(buffer.WriteStreamObject(out, reserved), 0);
    EXPECT_EQ(out.Position(), position);
    out.Close();
    ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
    const std::string& body = parsed.objects.at(1).body;
    const std::string prefix = "<< /Subtype /Form /Filter /FlateDecode /Length ";
    ASSERT_EQ(body.substr(0, prefix.size()), prefix);
    int length = std::atoi(body.c_str() + prefix.size());
    // The 12 skips ">>", a line end, "stream" and another line end (2 + 2 + 6 + 2), which puts
    // start on the first stored byte.
    size_t start = body.find(">>\r\nstream\r\n") + 12;
    // The 11 is "endstream" plus its line end, so /Length has to count the added line feed as
    // well.
    ASSERT_EQ(body.size(), start + static_cast<size_t>(length) + 11);
    std::string stored = body.substr(start, static_cast<size_t>(length));
    EXPECT_EQ(stored.back(), '\n');
    EXPECT_EQ(Inflate(stored.substr(0, stored.size() - 1)), data);
    EXPECT_EQ(body.substr(start + static_cast<size_t>(length)), "endstream\r\n");
  }
}

TEST_F(StreamBufferTest, InlineWriting) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  ASSERT_TRUE(out.BeginObject(out.NewObjectNumber(), 0));
  StreamBuffer plain;
  plain.bytes.Append("1 0 0 1 0 0 cm");
  out.WriteToken("[");
  // The 14 covers the buffer's bytes alone; the spaces around them in the parsed body are not
  // counted.
  EXPECT_EQ(plain.WriteInline(out), 14);
  out.WriteToken("]");
  out.EndObj();
  StreamBuffer packed(true);
  packed.bytes.Append(std::string(200, 'a'));
  DynString expected;
  packed.Deflate(expected);
  // With an empty result the length comparisons below could hold without anything being written.
  ASSERT_FALSE(expected.empty());
  int64_t before = out.Position();
  EXPECT_EQ(packed.WriteInline(out), expected.length());
  EXPECT_EQ(out.Position() - before, expected.length());
  out.Close();
  ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
  EXPECT_EQ(parsed.objects.at(1).body, "[ 1 0 0 1 0 0 cm ]\r\n");
}

TEST(StreamBuffer, DecodeReplacesTheBytes) {
  auto stream = PdfValue::MakeDictionary();
  // The digit pairs 48 65 6C 6C 6F give "Hello", and ">" ends the hex data, 11 characters in all.
  stream->ZRStreamValueAllocate("48656C6C6F>", 11, "/ASCIIHexDecode");
  StreamBuffer buffer;
  buffer.bytes.Append("old");
  EXPECT_TRUE(buffer.Decode(*stream, nullptr));
  EXPECT_EQ(buffer.bytes.view(), "Hello");

  auto unknown = PdfValue::MakeDictionary();
  unknown->ZRStreamValueAllocate("xx", 2, "/DCTDecode");
  EXPECT_FALSE(buffer.Decode(*unknown, nullptr));
  // A filter that cannot be decoded still clears the earlier "Hello", yet leaves State at 0.
  EXPECT_EQ(buffer.bytes.view(), "");
  EXPECT_EQ(buffer.State(), 0);
}
