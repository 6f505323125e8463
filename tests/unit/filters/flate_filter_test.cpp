#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/filters/ascii85_filter.h"
#include "pdf/filters/ascii_hex_filter.h"
#include "pdf/filters/flate_filter.h"
#include "pdf/filters/lzw_filter.h"

namespace {

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string Text(const DynString& s) {
  return std::string(s.data(), s.length());
}

std::string ZlibCompress(const std::string& plain, int level = Z_DEFAULT_COMPRESSION) {
  uLongf size = compressBound(plain.size());
  std::string packed(size, '\0');
  EXPECT_EQ(
      compress2(reinterpret_cast<Bytef*>(packed.data()), &size, Bytes(plain), plain.size(), level),
      Z_OK);
  packed.resize(size);
  return packed;
}

// A zlib stream of plain that is flushed to a byte boundary but not finished.
std::string SyncFlushed(const std::string& plain) {
  z_stream zs{};
  EXPECT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
  std::string packed(deflateBound(&zs, plain.size()) + 16, '\0');
  zs.next_in = const_cast<Bytef*>(Bytes(plain));
  zs.avail_in = static_cast<uInt>(plain.size());
  zs.next_out = reinterpret_cast<Bytef*>(packed.data());
  zs.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&zs, Z_SYNC_FLUSH), Z_OK);
  packed.resize(packed.size() - zs.avail_out);
  deflateEnd(&zs);
  return packed;
}

// Everything zlib can produce from data, in one call with room to spare.
std::string ZlibInflateAll(const std::string& packed, size_t room) {
  z_stream zs{};
  EXPECT_EQ(inflateInit(&zs), Z_OK);
  std::string plain(room, '\0');
  zs.next_in = const_cast<Bytef*>(Bytes(packed));
  zs.avail_in = static_cast<uInt>(packed.size());
  zs.next_out = reinterpret_cast<Bytef*>(plain.data());
  zs.avail_out = static_cast<uInt>(room);
  inflate(&zs, Z_SYNC_FLUSH);
  plain.resize(room - zs.avail_out);
  inflateEnd(&zs);
  return plain;
}

// Text with long repeats and enough variety to need several Huffman blocks.
std::string SampleText(size_t size) {
  std::string s;
  uint32_t seed = 12345;
  while (s.size() < size) {
    seed = seed * 1103515245u + 12345u;
    s += "line " + std::to_string(seed % 1000) + " of the sample, repeated often\n";
  }
  s.resize(size);
  return s;
}

}  // namespace

// ---- Flate

TEST(FlateDecode, InflatesAndAppendsAfterExistingBytes) {
  std::string plain = SampleText(1200000);  // several fills of the 500000-byte buffer
  std::string packed = ZlibCompress(plain);
  DynString out("keep:");
  EXPECT_EQ(DecodeFlate(Bytes(packed), static_cast<int>(packed.size()), out), DecodeStatus::kOk);
  EXPECT_EQ(Text(out), "keep:" + plain);
}

TEST(FlateDecode, EmptyInputGivesEmptyOutput) {
  DynString out;
  EXPECT_EQ(DecodeFlate(nullptr, 0, out), DecodeStatus::kTruncated);
  EXPECT_EQ(out.length(), 0);
}

TEST(FlateDecode, TruncatedStreamKeepsEverythingDecodable) {
  // Each byte of this stream stands for about a thousand output bytes, so at
  // some cuts zlib takes in the last byte just as the 500000-byte buffer
  // fills, with a match still to be copied: a decoder that stops once the
  // input is used up loses that tail.
  std::string plain(1100000, 'a');
  std::string packed = ZlibCompress(plain, 9);
  ASSERT_LT(packed.size(), 2000u);

  // What zlib can produce from the first n bytes, for every n, fed byte by byte.
  std::vector<size_t> decodable(packed.size() + 1, 0);
  {
    std::string room(plain.size() + 10, '\0');
    z_stream zs{};
    ASSERT_EQ(inflateInit(&zs), Z_OK);
    zs.next_out = reinterpret_cast<Bytef*>(room.data());
    zs.avail_out = static_cast<uInt>(room.size());
    for (size_t n = 1; n <= packed.size(); ++n) {
      zs.next_in = const_cast<Bytef*>(Bytes(packed) + n - 1);
      zs.avail_in = 1;
      inflate(&zs, Z_SYNC_FLUSH);
      decodable[n] = room.size() - zs.avail_out;
    }
    inflateEnd(&zs);
  }
  // Check around every cut where the output passes a multiple of the buffer
  // size, and a sample of the others.
  int checked = 0;
  for (size_t cut = 1; cut < packed.size(); ++cut) {
    bool crossing = false;
    for (size_t n = cut > 2 ? cut - 2 : 1; n <= cut + 2 && n < packed.size(); ++n) {
      crossing |= decodable[n - 1] / 500000 != decodable[n] / 500000;
    }
    if (!crossing && cut % 37 != 0) continue;
    ++checked;
    DynString out;
    EXPECT_EQ(DecodeFlate(Bytes(packed), static_cast<int>(cut), out), DecodeStatus::kTruncated)
        << "cut at " << cut;
    EXPECT_EQ(out.length(), static_cast<int>(decodable[cut])) << "cut at " << cut;
    EXPECT_EQ(std::string(out.data(), out.length()).find_first_not_of('a'), std::string::npos);
  }
  EXPECT_GT(checked, 30);
}

TEST(FlateDecode, CorruptStreamDiscardsItsWholeOutput) {
  std::string plain = SampleText(2000000);
  std::string packed = ZlibCompress(plain);
  struct Case {
    const char* what;
    std::string data;
  };
  std::string badChecksum = packed;
  badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x55);
  // A valid first part, then a block of the reserved type 3.
  std::string badBlock = SyncFlushed(plain.substr(0, 700000)) + "\x07";
  std::vector<Case> cases = {
      {"bad checksum after all data", badChecksum},
      {"invalid block after decodable data", badBlock},
      {"no zlib header", "plain text, not a zlib stream"},
  };
  for (const Case& c : cases) {
    DynString out("before");
    EXPECT_EQ(DecodeFlate(Bytes(c.data), static_cast<int>(c.data.size()), out),
              DecodeStatus::kCorrupt)
        << c.what;
    EXPECT_EQ(Text(out), "before") << c.what;
  }
}

TEST(FlateDecode, OutputPastTheCeilingIsRefused) {
  // A thousand times expansion: a small input must not be allowed to claim
  // unbounded memory.
  std::string bomb = ZlibCompress(std::string(4000000, '\0'), 9);
  ASSERT_LT(bomb.size(), 10000u);
  DynString out("x");
  EXPECT_EQ(DecodeFlate(Bytes(bomb), static_cast<int>(bomb.size()), out, 3999999),
            DecodeStatus::kTooLarge);
  EXPECT_EQ(Text(out), "x");
  EXPECT_EQ(DecodeFlate(Bytes(bomb), static_cast<int>(bomb.size()), out, 4000000),
            DecodeStatus::kOk);
  EXPECT_EQ(out.length(), 4000001);
}

TEST(Deflate, ProducesZlibStreamFollowedByLineFeed) {
  std::string plain = SampleText(50000);
  DynString result("old contents");
  Deflate(Bytes(plain), static_cast<int>(plain.size()), result);
  ASSERT_GT(result.length(), 2);
  EXPECT_EQ(static_cast<unsigned char>(result[0]), 0x78);  // deflate, 32K window
  EXPECT_EQ(static_cast<unsigned char>(result[1]), 0x9c);  // default level
  EXPECT_EQ(result[result.length() - 1], '\n');
  std::string packed(result.data(), result.length() - 1);
  EXPECT_EQ(ZlibInflateAll(packed, plain.size() + 1), plain);
}

TEST(Deflate, EmptyDataIsAValidStream) {
  DynString result;
  Deflate(nullptr, 0, result);
  ASSERT_GT(result.length(), 1);
  EXPECT_EQ(result[result.length() - 1], '\n');
  DynString back;
  EXPECT_EQ(
      DecodeFlate(reinterpret_cast<const unsigned char*>(result.data()), result.length() - 1, back),
      DecodeStatus::kOk);
  EXPECT_EQ(back.length(), 0);
}

TEST(Deflate, ResultThatDoesNotFitTheAreaIsDropped) {
  // Incompressible data grows by the stored-block headers, which for
  // megabytes exceed the 1000 bytes of slack.
  std::string noise(8000000, '\0');
  uint32_t seed = 1;
  for (char& c : noise) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  DynString result("old");
  Deflate(Bytes(noise), static_cast<int>(noise.size()), result);
  EXPECT_EQ(result.length(), 0);
}

// ---- LZW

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

// ---- ASCII85 and ASCIIHex

TEST(ASCII85Decode, Cases) {
  struct Case {
    const char* in;
    DecodeStatus status;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"87cURD]j7BEbo80~>", DecodeStatus::kOk, "Hello world!"},
      {"87cUR\n D]j7B\r\tEbo80~>", DecodeStatus::kOk, "Hello world!"},
      {"87cURDZ~>", DecodeStatus::kOk, "Hello"},  // final group of 2 digits
      {"z@:E^~>", DecodeStatus::kOk, std::string(4, '\0') + "abc"},
      {"87cURDZ", DecodeStatus::kOk, "Hello"},            // end of input ends the data
      {"87cURDZ~>87cUR", DecodeStatus::kOk, "Hello"},     // nothing after "~>" counts
      {"87cUR@~>", DecodeStatus::kOk, "Hell"},            // a lone final digit yields nothing
      {"87czUR", DecodeStatus::kCorrupt, "He"},           // "z" inside a group stops
      {"87cURD]j7v", DecodeStatus::kCorrupt, "Hello w"},  // above "u": stop, keep the partial
      {"87cUR~x", DecodeStatus::kCorrupt, "Hell"},        // "~" not followed by ">"
      {"", DecodeStatus::kOk, ""},
  };
  for (const Case& c : cases) {
    std::string in = c.in;
    DynString out;
    EXPECT_EQ(DecodeASCII85(Bytes(in), static_cast<int>(in.size()), out), c.status) << c.in;
    EXPECT_EQ(Text(out), c.expected) << c.in;
  }
}

TEST(ASCIIHexDecode, Cases) {
  struct Case {
    const char* in;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"48656C6c6F>", "Hello"},
      {"4 8\n65\t6C 6c\r6F", "Hello"},  // white space anywhere, no ">" needed
      {"414>4243", "A@"},               // odd final digit completed with 0, ">" ends
      {"G1zz", "\xf1\xff"},             // any other character is the digit F
      {">41", ""},
  };
  for (const Case& c : cases) {
    std::string in = c.in;
    DynString out("");
    EXPECT_EQ(DecodeASCIIHex(Bytes(in), static_cast<int>(in.size()), out), DecodeStatus::kOk)
        << c.in;
    EXPECT_EQ(Text(out), c.expected) << c.in;
  }
}
