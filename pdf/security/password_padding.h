// The fixed 32 bytes that pad and stand in for passwords of the Standard
// security handler.
#pragma once

inline constexpr int kPaddedPasswordLength = 32;

extern const unsigned char kPasswordPadding[kPaddedPasswordLength];

// Cuts password to 32 bytes or fills it up with the start of the padding.
void PadPassword(const unsigned char* password, int length,
                 unsigned char padded[kPaddedPasswordLength]);
