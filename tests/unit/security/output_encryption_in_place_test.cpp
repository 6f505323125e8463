// Encryption in place, as the stream workers use it: the data stands where
// the encrypted bytes go, behind room for the IV, and what comes out must
// decrypt as what Encrypt gives does.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "pdf/security/aes_data.h"
#include "pdf/security/output_encryption.h"

namespace {

TEST(OutputEncryptionInPlace, TheRoomDecryptsToTheDataItHeld) {
  OutputEncryption encryption;
  ASSERT_TRUE(encryption.Setup("", "", permission_bits::kAll));
  ASSERT_EQ(encryption.InPlaceOffset(), 16);
  AesCipher aes;
  for (int length : {0, 1, 15, 16, 17, 31, 32, 70001}) {
    SCOPED_TRACE(length);
    std::string plain;
    for (int i = 0; i < length; ++i) plain += static_cast<char>(i * 11 + 1);
    const int sealed = encryption.EncryptedLength(length);
    std::string room(static_cast<size_t>(sealed), '\x5a');
    room.replace(16, plain.size(), plain);
    ASSERT_TRUE(encryption.EncryptInPlace(room.data(), length));
    // Nothing of the data is left in the clear.
    if (length >= 16) {
      EXPECT_EQ(room.find(plain.substr(0, 16)), std::string::npos);
    }
    std::string out(static_cast<size_t>(sealed), '\0');
    const int n = AesDecryptData(aes, encryption.fileKey(), 32,
                                 reinterpret_cast<const unsigned char*>(room.data()), sealed,
                                 reinterpret_cast<unsigned char*>(out.data()));
    ASSERT_EQ(n, length);
    EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), plain);
  }
}

TEST(OutputEncryptionInPlace, IvsOfOneBatchAndTheNextAreAllDifferent) {
  OutputEncryption encryption;
  ASSERT_TRUE(encryption.Setup("", "", permission_bits::kAll));
  std::unique_ptr<OutputCipher> fork = encryption.Fork();
  ASSERT_TRUE(fork);
  std::set<std::string> ivs;
  // More strings than one call of the random source gives IVs for, from
  // the cipher and from a fork of it.
  for (int i = 0; i < 300; ++i) {
    DynString sealed;
    OutputCipher& cipher = i % 2 ? *fork : static_cast<OutputCipher&>(encryption);
    ASSERT_TRUE(cipher.Encrypt("x", 1, sealed));
    ivs.insert(std::string(sealed.data(), 16));
  }
  EXPECT_EQ(ivs.size(), 300u);
}

}  // namespace
