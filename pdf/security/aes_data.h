// Data as the AES crypt filters store it: a 16-byte IV, then the data padded
// to whole blocks (n bytes of value n, 1 to 16 of them) and encrypted in
// CBC mode.
#pragma once

#include "pdf/security/aes_cipher.h"

// The length of the data once decrypted, found from the last block alone:
// -1 when length is not an IV and at least one block, or when the padding
// is wrong.
int AesPlainLength(AesCipher& aes, const unsigned char* key, int keyLength,
                   const unsigned char* data, int length);

// Decrypts the length - 16 bytes behind the IV into out, which may be data
// itself, and returns the length of the data at the start of out: -1, as
// AesPlainLength, when the length or the padding is wrong (out then holds
// what the decryption gave, and data, when it was out, is lost).
int AesDecryptData(AesCipher& aes, const unsigned char* key, int keyLength,
                   const unsigned char* data, int length, unsigned char* out);
