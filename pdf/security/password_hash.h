// The SHA-2 password hashes of revisions 5 and 6 (AES-256): each checks a
// password against the stored hash, and with the second salt gives the key
// that unwraps the file key.
#pragma once

inline constexpr int kPasswordHashLength = 32;
inline constexpr int kPasswordSaltLength = 8;
// Longer passwords count with their first 127 bytes.
inline constexpr int kMaxAes256PasswordLength = 127;
// /U and /O: the hash, the check salt and the key salt.
inline constexpr int kAes256EntryLength = 48;

// Revision 5: SHA-256 of password, salt and userData. Revision 6: the
// iterated hash that mixes SHA-256, SHA-384, SHA-512 and AES-128 over at
// least 64 rounds. userData is the 48 bytes of /U for owner passwords and
// empty for user passwords. False for another revision or when libcrypto
// fails.
bool HashPassword(int R, const unsigned char* password, int passwordLength,
                  const unsigned char salt[kPasswordSaltLength], const unsigned char* userData,
                  int userDataLength, unsigned char hash[kPasswordHashLength]);
