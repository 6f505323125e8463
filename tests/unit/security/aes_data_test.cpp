// Data of the AES crypt filters: the IV in front, the plain text padded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/security/aes_cipher.h"
#include "pdf/security/aes_data.h"
#include "unit/security/hex_bytes.h"

namespace {

using hex_bytes::Bytes;
using hex_bytes::FromHex;
using hex_bytes::Hex;
using hex_bytes::Writable;

// NIST SP 800-38A, F.2.5.
const std::string kIv = "000102030405060708090a0b0c0d0e0f";
const std::string kKey128 = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string kKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

// Data that keeps its IV in front, padded: the layout of the AES crypt
// filters, made here with the cipher's own encryption.
std::string AesData(const std::string& key, const std::string& iv, const std::string& plain,
                    int pad = -1) {
  std::string padded = plain;
  // By default 20 bytes of text get 12 bytes of value 12, and 16 bytes get a whole block of value
  // 16. A given pad sets both count and value, and the caller must then see to it that the total
  // is a multiple of 16.
  int n = pad >= 0 ? pad : 16 - static_cast<int>(plain.size() % 16);
  padded.append(static_cast<size_t>(n), static_cast<char>(n));
  AesCipher aes;
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(aes.EncryptCbc(Bytes(key), static_cast<int>(key.size()), Bytes(iv), Bytes(padded),
                             static_cast<int>(padded.size()), Writable(padded)));
  return iv + padded;
}

TEST(AesData, DecryptsInPlaceMovingTheDataOverItsIv) {
  const std::string key = FromHex(kKey256);
  const std::string iv = FromHex(kIv);
  std::string plain;
  // Longer than the piece through which data moving down is decrypted.
  for (int i = 0; i < 10000; ++i) plain += static_cast<char>(i * 7 + i / 256);
  // The sizes lie on both sides of a block end: 4095 bytes are padded by one to 4096, while 4096
  // grow by a full block to 4112. Size 0 still gives an IV and one block of padding.
  for (size_t size :
       {size_t{0}, size_t{15}, size_t{16}, size_t{4095}, size_t{4096}, plain.size()}) {
    SCOPED_TRACE(size);
    const std::string part = plain.substr(0, size);
    std::string data = AesData(key, iv, part);
    AesCipher aes;
    const int length = static_cast<int>(data.size());
    EXPECT_EQ(AesPlainLength(aes, Bytes(key), 32, Bytes(data), length), static_cast<int>(size));
    // Room for the padded text, which is everything but the IV, and not just for the size bytes
    // that count.
    std::string apart(data.size() - 16, '\0');
    EXPECT_EQ(AesDecryptData(aes, Bytes(key), 32, Bytes(data), length, Writable(apart)),
              static_cast<int>(size));
    EXPECT_EQ(apart.substr(0, size), part);
    // The plain text lands 16 bytes below the cipher text it is made from. This call comes last
    // because it overwrites data.
    EXPECT_EQ(AesDecryptData(aes, Bytes(key), 32, Bytes(data), length, Writable(data)),
              static_cast<int>(size));
    EXPECT_EQ(data.substr(0, size), part);
  }
}

TEST(AesData, WrongLengthsAndPaddingAreRefused) {
  const std::string key = FromHex(kKey128);
  const std::string iv = FromHex(kIv);
  const std::string good = AesData(key, iv, "twenty bytes of text");
  struct Case {
    const char* what;
    std::string data;
  };
  // Each case but the first three has whole blocks behind its IV, so its padding has to give it
  // away. With 31 + 17 = 48 bytes only the value 17 is wrong, and in the case of differing bytes
  // the last one, 2, asks for two equal bytes but follows a 1.
  const std::vector<Case> cases = {
      {"nothing", ""},
      {"an IV alone", iv},
      {"a block short of whole", good.substr(0, good.size() - 5)},
      {"no padding", AesData(key, iv, std::string(32, 'a'), 0)},
      {"padding of 17", AesData(key, iv, std::string(31, 'a'), 17)},
      {"padding bytes that differ", AesData(key, iv, std::string(14, 'a') + "\x01\x02", 0)},
      {"another key", AesData(FromHex("000102030405060708090a0b0c0d0e0f"), iv, "text")},
  };
  AesCipher aes;
  // The sound data is measured first, which shows that the refusals below are not due to the key
  // or the call.
  EXPECT_EQ(AesPlainLength(aes, Bytes(key), 16, Bytes(good), static_cast<int>(good.size())), 20);
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.data.size());
    EXPECT_EQ(AesPlainLength(aes, Bytes(key), 16, Bytes(c.data), n), -1) << c.what;
    // The extra 16 bytes give even the empty case a real output buffer.
    std::string out(c.data.size() + 16, '\0');
    EXPECT_EQ(AesDecryptData(aes, Bytes(key), 16, Bytes(c.data), n, Writable(out)), -1) << c.what;
  }
}

}  // namespace
