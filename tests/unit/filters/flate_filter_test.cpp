// Inflating and deflating zlib streams: what a damaged stream still gives,
// and the ceilings on what either may produce.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/filters/flate_filter.h"
#include "unit/filters/filter_bytes.h"

namespace {

using filter_test::Bytes;
using filter_test::Text;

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
