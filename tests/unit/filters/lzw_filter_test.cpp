// Decoding LZW data: code widths, the clear code, a full table and the
// ceiling on the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/filters/lzw_filter.h"
#include "unit/filters/filter_bytes.h"

using filter_test::Bytes;
using filter_test::Text;

namespace {

// Packs codes most significant bit first with the given widths.
class CodeWriter {
 public:
  void Put(int code, int width) {
    for (int bit = width - 1; bit >= 0; --bit) {
      m_acc = static_cast<unsigned char>(m_acc << 1 | ((code >> bit) & 1));
      if (++m_bits == 8) {
        m_out.push_back(static_cast<char>(m_acc));
        m_acc = 0;
        m_bits = 0;
      }
    }
  }
  std::string Finish() {
    if (m_bits) Put(0, 8 - m_bits);
    return m_out;
  }

 private:
  std::string m_out;
  unsigned char m_acc = 0;
  int m_bits = 0;
};

std::string RunLZW(const std::string& data, DecodeStatus expected) {
  DynString out;
  EXPECT_EQ(DecodeLZW(Bytes(data), static_cast<int>(data.size()), out), expected);
  return Text(out);
}

}  // namespace

TEST(LZWDecode, PublishedExample) {
  // The example of the PDF reference: "-----A---B".
  const std::string data = "\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01";
  EXPECT_EQ(RunLZW(data, DecodeStatus::kOk), "-----A---B");
}

TEST(LZWDecode, CodeEqualToNextFreeRepeatsPreviousPlusItsFirstByte) {
  CodeWriter w;
  for (int code : std::vector<int>{256, 'a', 258, 259, 'b', 261, 257}) w.Put(code, 9);
  // a, aa, aaa, b, then entry 261 = "b" + "b".
  EXPECT_EQ(RunLZW(w.Finish(), DecodeStatus::kOk), "aaaaaabbb");
}

TEST(LZWDecode, CodesWidenOneCodeEarly) {
  // Literals only: each code after the first adds an entry, so the next free
  // code reaches 511 after 254 codes and from then on codes are 10 bits wide;
  // at 1023 they become 11 and at 2047 12 bits.
  CodeWriter w;
  std::string expected;
  int nextFree = 258;
  w.Put(256, 9);
  for (int i = 0; i < 2100; ++i) {
    int width = nextFree >= 2047 ? 12 : nextFree >= 1023 ? 11 : nextFree >= 511 ? 10 : 9;
    int literal = (i * 7) % 256;
    w.Put(literal, width);
    expected.push_back(static_cast<char>(literal));
    if (i > 0) ++nextFree;
  }
  w.Put(257, 12);
  EXPECT_EQ(RunLZW(w.Finish(), DecodeStatus::kOk), expected);
}

TEST(LZWDecode, ClearCodeRestartsTheTableAndWidth) {
  CodeWriter w;
  w.Put(256, 9);
  std::string expected;
  for (int i = 0; i < 300; ++i) {  // past the switch to 10 bits
    w.Put('x', i >= 254 ? 10 : 9);
    expected += 'x';
  }
  w.Put(256, 10);
  for (int code : std::vector<int>{'A', 'B', 258, 257}) w.Put(code, 9);  // 258 is "AB" again
  EXPECT_EQ(RunLZW(w.Finish(), DecodeStatus::kOk), expected + "ABAB");
}

TEST(LZWDecode, StopsAndKeepsWhatWasDecoded) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    DecodeStatus status;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"end code with data behind it", {256, 'a', 'b', 257, 'c', 'd'}, DecodeStatus::kOk, "ab"},
      {"input ends without end code", {256, 'a', 'b'}, DecodeStatus::kOk, "ab"},
      {"code beyond the next free one", {256, 'a', 'b', 300, 'c'}, DecodeStatus::kCorrupt, "ab"},
      {"table code before any string", {256, 258, 'a'}, DecodeStatus::kCorrupt, ""},
      {"no leading clear code", {'h', 'i', 257}, DecodeStatus::kOk, "hi"},
  };
  for (const Case& c : cases) {
    CodeWriter w;
    for (int code : c.codes) w.Put(code, 9);
    EXPECT_EQ(RunLZW(w.Finish(), c.status), c.expected) << c.what;
  }
}

TEST(LZWDecode, FullTableEndsDecoding) {
  // 3839 literals fill entries 258..4095; the next code would need entry 4096.
  CodeWriter w;
  std::string expected;
  int nextFree = 258;
  w.Put(256, 9);
  for (int i = 0; i < 3845; ++i) {
    int width = nextFree >= 2047 ? 12 : nextFree >= 1023 ? 11 : nextFree >= 511 ? 10 : 9;
    w.Put('q', width);
    if (i < 3839) expected += 'q';
    if (i > 0 && nextFree < 4096) ++nextFree;
  }
  EXPECT_EQ(RunLZW(w.Finish(), DecodeStatus::kCorrupt), expected);
}

TEST(LZWDecode, OutputPastTheCeilingIsRefused) {
  // Each code repeats the previous string plus one byte: quadratic growth.
  CodeWriter w;
  w.Put(256, 9);
  w.Put('z', 9);
  int nextFree = 258;
  for (int i = 0; i < 2000; ++i) {
    int width = nextFree >= 2047 ? 12 : nextFree >= 1023 ? 11 : nextFree >= 511 ? 10 : 9;
    w.Put(nextFree, width);
    ++nextFree;
  }
  std::string data = w.Finish();
  DynString out("x");
  EXPECT_EQ(DecodeLZW(Bytes(data), static_cast<int>(data.size()), out, 100000),
            DecodeStatus::kTooLarge);
  EXPECT_EQ(Text(out), "x");
  EXPECT_EQ(DecodeLZW(Bytes(data), static_cast<int>(data.size()), out), DecodeStatus::kOk);
  EXPECT_EQ(out.length(), 1 + 2001 * 2002 / 2);
}
