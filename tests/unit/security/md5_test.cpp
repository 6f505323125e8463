// The MD5 digest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/security/md5.h"
#include "unit/security/hex_bytes.h"

namespace {

using hex_bytes::Bytes;
using hex_bytes::Hex;

// Passing the size explicitly lets the empty message and any zero bytes through as they are.
std::string Md5Hex(const std::string& message) {
  unsigned char digest[Md5::kDigestLength];
  Md5::Digest(Bytes(message), static_cast<int>(message.size()), digest);
  return Hex(digest, Md5::kDigestLength);
}

TEST(Md5, Rfc1321TestSuite) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  // The comparison is by text, since the left side is a std::string. Only 80 characters are
  // printed on failure, which keeps the million-byte row readable.
  for (const Case& c : cases) {
    EXPECT_EQ(Md5Hex(c.message), c.digest) << c.message.substr(0, 80);
  }
}

TEST(Md5, IncrementalUpdatesMatchOneShotAcrossBlockBoundaries) {
  std::string message;
  // The cast keeps the low eight bits: i = 8 gives 255, and i = 9 gives 286, stored as 30.
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 31 + 7);
  const std::string whole = Md5Hex(message);
  // Pieces of 64 fill a block exactly, 63 and 65 leave a remainder that shifts with each update,
  // and 127 spans a block boundary within one call.
  for (int piece : {1, 3, 55, 56, 63, 64, 65, 127}) {
    Md5 md5;
    for (size_t at = 0; at < message.size(); at += piece) {
      // Clamped so that the last update stays inside the message: pieces of 65 end with 40 bytes.
      int n = static_cast<int>(std::min<size_t>(piece, message.size() - at));
      md5.Update(Bytes(message) + at, n);
    }
    unsigned char digest[Md5::kDigestLength];
    md5.Final(digest);
    EXPECT_EQ(Hex(digest, Md5::kDigestLength), whole) << "pieces of " << piece;
    // Final resets: the same object digests the next message from scratch.
    md5.Update(Bytes("abc"), 3);
    // A leftover byte or length count from the 300-byte message would change this digest.
    md5.Final(digest);
    EXPECT_EQ(Hex(digest, Md5::kDigestLength), "900150983cd24fb0d6963f7d28e17f72");
  }
}

}  // namespace
