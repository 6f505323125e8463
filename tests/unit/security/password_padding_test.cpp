// Passwords padded to the 32 bytes the key derivation takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/security/password_padding.h"
#include "unit/security/hex_bytes.h"

namespace {

using hex_bytes::Bytes;
using hex_bytes::Hex;

// No password gives the padding string alone. "user" gives its 4 bytes, 75736572, followed by the
// first 28 bytes of the padding, and 40 x's are cut to 32 with no padding at all.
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

}  // namespace
