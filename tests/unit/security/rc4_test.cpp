// The RC4 key stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/security/rc4.h"
#include "unit/security/hex_bytes.h"

namespace {

using hex_bytes::Bytes;
using hex_bytes::Hex;

TEST(Rc4, KnownVectors) {
  struct Case {
    std::string key;
    std::string plain;
    const char* cipher;
  };
  // In the two RFC rows the plain text is all zeros, so the XOR leaves the key stream itself as
  // the result. Their keys contain no zero byte, which lets them be built from plain literals
  // without being cut short.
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
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    // Crypt works in place and starts from a fresh key state on each call. The second call
    // therefore applies the same key stream to the cipher text, and the XOR brings the plain text
    // back.
    Rc4::Crypt(Bytes(c.key), static_cast<int>(c.key.size()), bytes, static_cast<int>(data.size()));
    EXPECT_EQ(Hex(bytes, static_cast<int>(data.size())), c.cipher) << c.key;
    // The same operation decrypts.
    Rc4::Crypt(Bytes(c.key), static_cast<int>(c.key.size()), bytes, static_cast<int>(data.size()));
    EXPECT_EQ(data, c.plain);
  }
}

TEST(Rc4, KeyStreamContinuesAcrossCalls) {
  const std::string key = "\x01\x02\x03\x04\x05";
  std::string whole(40, '\0');
  Rc4::Crypt(Bytes(key), 5, reinterpret_cast<unsigned char*>(whole.data()), 40);
  std::string split(40, '\0');
  Rc4 cipher(Bytes(key), 5);
  // The 40 bytes are split 7 + 33, and the object carries its state from one call to the next. If
  // Apply started over, byte 7 of split would repeat byte 0 of the key stream instead of matching
  // whole.
  cipher.Apply(reinterpret_cast<unsigned char*>(split.data()), 7);
  cipher.Apply(reinterpret_cast<unsigned char*>(split.data()) + 7, 33);
  EXPECT_EQ(split, whole);
}

}  // namespace
