// The AES block cipher in CBC and ECB modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/security/aes_cipher.h"
#include "unit/security/hex_bytes.h"

namespace {

using hex_bytes::Bytes;
using hex_bytes::FromHex;
using hex_bytes::Hex;
using hex_bytes::Writable;

// NIST SP 800-38A, F.2.1 and F.2.5 (CBC), F.1.5 (ECB).
const std::string kPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const std::string kIv = "000102030405060708090a0b0c0d0e0f";
const std::string kKey128 = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string kKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

TEST(AesCipher, Sp800_38aVectors) {
  struct Case {
    std::string key;
    const char* cipher;
  };
  const std::vector<Case> cases = {
      {kKey128,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {kKey256,
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  // One cipher object serves both keys and both directions, so each call has to replace whatever
  // setup the call before it left.
  AesCipher aes;
  const std::string iv = FromHex(kIv);
  for (const Case& c : cases) {
    const std::string key = FromHex(c.key);
    std::string data = FromHex(kPlain);
    // Twice each way: the second setup of the same key changes only the IV.
    for (int round = 0; round < 2; ++round) {
      // Encrypts in place, with input and output in the same buffer; the decryption below writes
      // to a separate one.
      ASSERT_TRUE(aes.EncryptCbc(Bytes(key), static_cast<int>(key.size()), Bytes(iv), Bytes(data),
                                 64, Writable(data)));
      EXPECT_EQ(Hex(Bytes(data), 64), c.cipher);
      std::string plain(64, '\0');
      ASSERT_TRUE(aes.DecryptCbc(Bytes(key), static_cast<int>(key.size()), Bytes(iv), Bytes(data),
                                 64, Writable(plain)));
      EXPECT_EQ(Hex(Bytes(plain), 64), kPlain);
      // The buffer holds cipher text by now, and the second round has to start from the plain text
      // again.
      data = FromHex(kPlain);
    }
  }
  const std::string key = FromHex(kKey256);
  // The second block of the plain text. ECB uses no IV and no neighbouring block, so it can be
  // decrypted alone.
  std::string block = FromHex(kPlain).substr(16, 16);
  std::string cipher = FromHex("591ccb10d410ed26dc5ba74a31362870");
  std::string out(16, '\0');
  ASSERT_TRUE(aes.DecryptEcb(Bytes(key), 32, Bytes(cipher), 16, Writable(out)));
  EXPECT_EQ(out, block);
}

TEST(AesCipher, RefusesWhatIsNoWholeBlocksOrKey) {
  AesCipher aes;
  const std::string key = FromHex(kKey128);
  const std::string iv = FromHex(kIv);
  // 40 bytes are two and a half blocks. They also leave room for 32 bytes of output starting at
  // position 8, so the overlap is tested inside the buffer.
  std::string data(40, 'x');
  EXPECT_FALSE(aes.DecryptCbc(Bytes(key), 16, Bytes(iv), Bytes(data), 40, Writable(data)));
  // A key length of 24 is refused, although AES itself defines one.
  EXPECT_FALSE(aes.DecryptCbc(Bytes(key), 24, Bytes(iv), Bytes(data), 32, Writable(data)));
  // ECB refuses the 16-byte key that CBC takes; the test above uses it with 32 bytes.
  EXPECT_FALSE(aes.DecryptEcb(Bytes(key), 16, Bytes(data), 16, Writable(data)));
  // Output above its input in the same buffer would overwrite it unread.
  EXPECT_FALSE(aes.DecryptCbc(Bytes(key), 16, Bytes(iv), Bytes(data), 32, Writable(data) + 8));
  // No data counts as zero whole blocks and succeeds.
  EXPECT_TRUE(aes.DecryptCbc(Bytes(key), 16, Bytes(iv), Bytes(data), 0, Writable(data)));
}

}  // namespace
