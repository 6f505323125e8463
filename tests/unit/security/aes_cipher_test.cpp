#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/security/aes_cipher.h"
#include "pdf/security/aes_data.h"
#include "pdf/security/md5.h"
#include "pdf/security/password_padding.h"
#include "pdf/security/rc4.h"
#include "pdf/security/sha2.h"
#include "unit/security/hex_bytes.h"

namespace {

using hex_bytes::Bytes;
using hex_bytes::FromHex;
using hex_bytes::Hex;
using hex_bytes::Writable;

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
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 31 + 7);
  const std::string whole = Md5Hex(message);
  for (int piece : {1, 3, 55, 56, 63, 64, 65, 127}) {
    Md5 md5;
    for (size_t at = 0; at < message.size(); at += piece) {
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
      {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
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
  cipher.Apply(reinterpret_cast<unsigned char*>(split.data()), 7);
  cipher.Apply(reinterpret_cast<unsigned char*>(split.data()) + 7, 33);
  EXPECT_EQ(split, whole);
}

TEST(PasswordPadding, PadsOrTruncatesTo32Bytes) {
  unsigned char padded[kPaddedPasswordLength];
  PadPassword(nullptr, 0, padded);
  EXPECT_EQ(Hex(padded, 32), "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
  PadPassword(Bytes("user"), 4, padded);
  EXPECT_EQ(Hex(padded, 32), "7573657228bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe");
  std::string longer(40, 'x');
  PadPassword(Bytes(longer), 40, padded);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(padded), 32), std::string(32, 'x'));
}

TEST(Sha2, Fips180Vectors) {
  struct Case {
    int bits;
    std::string message;
    const char* digest;
  };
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
    unsigned char digest[Sha2::kMaxDigestLength];
    ASSERT_TRUE(Sha2::Digest(c.bits, Bytes(c.message), static_cast<int>(c.message.size()), digest));
    EXPECT_EQ(Hex(digest, c.bits / 8), c.digest) << c.bits << " " << c.message;
    // In pieces, and again after Final, with the same object.
    Sha2 sha(c.bits);
    for (int round = 0; round < 2; ++round) {
      for (char ch : c.message) sha.Update(reinterpret_cast<const unsigned char*>(&ch), 1);
      ASSERT_TRUE(sha.Final(digest));
      EXPECT_EQ(Hex(digest, sha.digestLength()), c.digest);
    }
  }
  unsigned char digest[Sha2::kMaxDigestLength];
  EXPECT_FALSE(Sha2::Digest(224, Bytes("abc"), 3, digest));
}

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
  AesCipher aes;
  const std::string iv = FromHex(kIv);
  for (const Case& c : cases) {
    const std::string key = FromHex(c.key);
    std::string data = FromHex(kPlain);
    // Twice each way: the second setup of the same key changes only the IV.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(aes.EncryptCbc(Bytes(key), static_cast<int>(key.size()), Bytes(iv), Bytes(data),
                                 64, Writable(data)));
      EXPECT_EQ(Hex(Bytes(data), 64), c.cipher);
      std::string plain(64, '\0');
      ASSERT_TRUE(aes.DecryptCbc(Bytes(key), static_cast<int>(key.size()), Bytes(iv), Bytes(data),
                                 64, Writable(plain)));
      EXPECT_EQ(Hex(Bytes(plain), 64), kPlain);
      data = FromHex(kPlain);
    }
  }
  const std::string key = FromHex(kKey256);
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
  std::string data(40, 'x');
  EXPECT_FALSE(aes.DecryptCbc(Bytes(key), 16, Bytes(iv), Bytes(data), 40, Writable(data)));
  EXPECT_FALSE(aes.DecryptCbc(Bytes(key), 24, Bytes(iv), Bytes(data), 32, Writable(data)));
  EXPECT_FALSE(aes.DecryptEcb(Bytes(key), 16, Bytes(data), 16, Writable(data)));
  // Output above its input in the same buffer would overwrite it unread.
  EXPECT_FALSE(aes.DecryptCbc(Bytes(key), 16, Bytes(iv), Bytes(data), 32, Writable(data) + 8));
  EXPECT_TRUE(aes.DecryptCbc(Bytes(key), 16, Bytes(iv), Bytes(data), 0, Writable(data)));
}

// Data that keeps its IV in front, padded: the layout of the AES crypt
// filters, made here with the cipher's own encryption.
std::string AesData(const std::string& key, const std::string& iv, const std::string& plain,
                    int pad = -1) {
  std::string padded = plain;
  int n = pad >= 0 ? pad : 16 - static_cast<int>(plain.size() % 16);
  padded.append(static_cast<size_t>(n), static_cast<char>(n));
  AesCipher aes;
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
  for (size_t size :
       {size_t{0}, size_t{15}, size_t{16}, size_t{4095}, size_t{4096}, plain.size()}) {
    SCOPED_TRACE(size);
    const std::string part = plain.substr(0, size);
    std::string data = AesData(key, iv, part);
    AesCipher aes;
    const int length = static_cast<int>(data.size());
    EXPECT_EQ(AesPlainLength(aes, Bytes(key), 32, Bytes(data), length), static_cast<int>(size));
    std::string apart(data.size() - 16, '\0');
    EXPECT_EQ(AesDecryptData(aes, Bytes(key), 32, Bytes(data), length, Writable(apart)),
              static_cast<int>(size));
    EXPECT_EQ(apart.substr(0, size), part);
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
  EXPECT_EQ(AesPlainLength(aes, Bytes(key), 16, Bytes(good), static_cast<int>(good.size())), 20);
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.data.size());
    EXPECT_EQ(AesPlainLength(aes, Bytes(key), 16, Bytes(c.data), n), -1) << c.what;
    std::string out(c.data.size() + 16, '\0');
    EXPECT_EQ(AesDecryptData(aes, Bytes(key), 16, Bytes(c.data), n, Writable(out)), -1) << c.what;
  }
}
