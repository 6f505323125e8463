// The SHA-2 digests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/security/sha2.h"
#include "unit/security/hex_bytes.h"

namespace {

using hex_bytes::Bytes;
using hex_bytes::Hex;

TEST(Sha2, Fips180Vectors) {
  struct Case {
    int bits;
    std::string message;
    const char* digest;
  };
  // These 56 bytes fit in one 64-byte block of SHA-256, but the marker byte and the 8-byte length
  // that must follow do not (56 + 1 + 8 = 65), so the padding spills into a second block.
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::vector<Case> cases = {
      {256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {256, two, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {384, "abc",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
       "34c825a7"},
      {512, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
       "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const Case& c : cases) {
    // The buffer fits the longest digest; a shorter one fills only its first bits / 8 bytes, 48
    // for SHA-384.
    unsigned char digest[Sha2::kMaxDigestLength];
    ASSERT_TRUE(Sha2::Digest(c.bits, Bytes(c.message), static_cast<int>(c.message.size()), digest));
    EXPECT_EQ(Hex(digest, c.bits / 8), c.digest) << c.bits << " " << c.message;
    // In pieces, and again after Final, with the same object.
    Sha2 sha(c.bits);
    // The second round passes only if Final puts the object back into its starting state. For the
    // empty message Final is called without any Update before it.
    for (int round = 0; round < 2; ++round) {
      for (char ch : c.message) sha.Update(reinterpret_cast<const unsigned char*>(&ch), 1);
      ASSERT_TRUE(sha.Final(digest));
      EXPECT_EQ(Hex(digest, sha.digestLength()), c.digest);
    }
  }
  unsigned char digest[Sha2::kMaxDigestLength];
  // A digest size that is not supported is refused by the return value.
  EXPECT_FALSE(Sha2::Digest(224, Bytes("abc"), 3, digest));
}

}  // namespace
