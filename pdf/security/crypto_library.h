// The algorithms taken from the system's libcrypto, fetched once from a
// library context of this program's own. Only the cipher and digest
// wrappers of this folder include it.
#pragma once

#include <openssl/types.h>

namespace crypto_library {

// Null when libcrypto cannot provide the algorithm; callers then fail the
// operation as they would on bad data.
const EVP_CIPHER* Aes128Cbc();
const EVP_CIPHER* Aes256Cbc();
const EVP_CIPHER* Aes256Ecb();
const EVP_MD* Sha256();
const EVP_MD* Sha384();
const EVP_MD* Sha512();
// Bytes from the library's random generator, seeded by the system; false
// when it cannot give them.
bool RandomBytes(unsigned char* out, int length);

}  // namespace crypto_library
