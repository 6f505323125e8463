/*
 * Brings a password to exactly 32 bytes; a null pointer or a negative length counts as an empty
 * password and gives the whole padding.
 */
#include "pdf/security/password_padding.h"

#include <cstring>

const unsigned char kPasswordPadding[kPaddedPasswordLength] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

void PadPassword(const unsigned char* password, int length,
                 unsigned char padded[kPaddedPasswordLength]) {
  if (!password || length < 0) length = 0;
  if (length > kPaddedPasswordLength) length = kPaddedPasswordLength;
  if (length > 0) std::memcpy(padded, password, static_cast<size_t>(length));
  // A password of 5 bytes is followed by the first 27 padding bytes.
  std::memcpy(padded + length, kPasswordPadding,
              static_cast<size_t>(kPaddedPasswordLength - length));
}
