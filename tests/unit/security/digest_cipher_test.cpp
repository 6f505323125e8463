/*
 * Checks MD5, RC4 and the padding of passwords against fixed expected bytes, mostly compared as
 * lowercase hex. MD5 and RC4 are run both in one call and in pieces, since the two ways must agree
 * wherever the input is cut. The tests share helpers but no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/security/md5.h"
#include "pdf/security/password_padding.h"
#include "pdf/security/rc4.h"

namespace {

// Writes the high half of a byte first and keeps leading zeros, so n bytes give 2 * n digits: 0xd4
// becomes "d4" and 0x0a becomes "0a".
std::string Hex(const unsigned char* bytes, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += "0123456789abcdef"[bytes[i] >> 4];
    s += "0123456789abcdef"[bytes[i] & 15];
  }
  return s;
}

// The pointer borrows the string's storage, so it is good only while that string lives unchanged.
// A temporary, as in Bytes("abc"), lasts until the end of the full call expression.
const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string Md5Hex(const std::string& message) {
  unsigned char digest[Md5::kDigestLength];
  Md5::Digest(Bytes(message), static_cast<int>(message.size()), digest);
  return Hex(digest, Md5::kDigestLength);
}

}  // namespace

TEST(Md5, Rfc1321TestSuite) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // The lengths matter as well as the text: 62 bytes leave no room for the padding in the first
  // 64-byte block, and 1000000 bytes fill exactly 15625 blocks, so the padding gets a block of its
  // own.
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
  for (const Case& c : cases) {
    EXPECT_EQ(Md5Hex(c.message), c.digest) << c.message.substr(0, 80);
  }
}

TEST(Md5, IncrementalUpdatesMatchOneShotAcrossBlockBoundaries) {
  std::string message;
  // The step 31 is odd, so the low eight bits run through all 256 values before they repeat, and a
  // lost or misplaced piece changes the message.
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 31 + 7);
  const std::string whole = Md5Hex(message);
  // MD5 works on 64-byte blocks and ends with a marker byte and an 8-byte length, so 55 is the
  // most that fits with them in one block. The sizes lie on both sides of 55 and 64.
  for (int piece : {1, 3, 55, 56, 63, 64, 65, 127}) {
    Md5 md5;
    for (size_t at = 0; at < message.size(); at += piece) {
      // The last piece may be shorter: 300 bytes in pieces of 127 go in as 127, 127 and 46.
      int n = static_cast<int>(std::min<size_t>(piece, message.size() - at));
      md5.Update(Bytes(message) + at, n);
    }
    unsigned char digest[Md5::kDigestLength];
    md5.Final(digest);
    EXPECT_EQ(Hex(digest, Md5::kDigestLength), whole) << "pieces of " << piece;
    // Final resets: the same object digests the next message from scratch.
    md5.Update(Bytes("abc"), 3);
    md5.Final(digest);
    EXPECT_EQ(Hex(digest, Md5::kDigestLength), "900150983cd24fb0d6963f7d28e17f72");
  }
}

TEST(Rc4, KnownVectors) {
  struct Case {
    std::string key;
    std::string plain;
    const char* cipher;
  };
  const std::vector<Case> cases = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
      // RFC 6229, 40-bit key 0102030405, key stream at offset 0.
      {std::string("\x01\x02\x03\x04\x05"), std::string(16, '\0'),
       "b2396305f03dc027ccc3524a0a1118a8"},
      // RFC 6229, 128-bit key 0102...10, key stream at offset 0.
      {std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"),
       std::string(16, '\0'), "9ac7cc9a609d1ef7b2932899cde41b97"},
  };
  for (const Case& c : cases) {
    std::string data = c.plain;
    // Crypt overwrites its input, so the row's plain text stays untouched for the comparison after
    // decrypting.
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    Rc4::Crypt(Bytes(c.key), static_cast<int>(c.key.size()), bytes, static_cast<int>(data.size()));
    EXPECT_EQ(Hex(bytes, static_cast<int>(data.size())), c.cipher) << c.key;
    // The same operation decrypts.
    Rc4::Crypt(Bytes(c.key), static_cast<int>(c.key.size()), bytes, static_cast<int>(data.size()));
    EXPECT_EQ(data, c.plain);
  }
}

// Encrypting zeros yields the key stream itself. If the second Apply started the stream over, the
// bytes from 7 on would repeat its beginning and differ from the single call.
TEST(Rc4, KeyStreamContinuesAcrossCalls) {
  const std::string key = "\x01\x02\x03\x04\x05";
  std::string whole(40, '\0');
  Rc4::Crypt(Bytes(key), 5, reinterpret_cast<unsigned char*>(whole.data()), 40);
  std::string split(40, '\0');
  Rc4 cipher(Bytes(key), 5);
  cipher.Apply(reinterpret_cast<unsigned char*>(split.data()), 7);
  cipher.Apply(reinterpret_cast<unsigned char*>(split.data()) + 7, 33);
  EXPECT_EQ(split, whole);
}

TEST(PasswordPadding, PadsOrTruncatesTo32Bytes) {
  unsigned char padded[kPaddedPasswordLength];
  // A null pointer is accepted with length 0, and the result is the padding alone.
  PadPassword(nullptr, 0, padded);
  EXPECT_EQ(Hex(padded, 32), "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
  // The four bytes of "user" come first, followed by the first 28 bytes of the padding.
  PadPassword(Bytes("user"), 4, padded);
  EXPECT_EQ(Hex(padded, 32), "7573657228bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe");
  // With 40 bytes given, no padding is added and only 32 are kept.
  std::string longer(40, 'x');
  PadPassword(Bytes(longer), 40, padded);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(padded), 32), std::string(32, 'x'));
}
