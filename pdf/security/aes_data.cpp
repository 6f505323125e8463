#include "pdf/security/aes_data.h"

namespace {

constexpr int kBlock = AesCipher::kBlockLength;

// The data length the padding of the last plain block leaves, -1 when the
// padding is wrong.
int Unpadded(const unsigned char last[kBlock], int length) {
  int pad = last[kBlock - 1];
  if (pad < 1 || pad > kBlock) return -1;
  for (int i = kBlock - pad; i < kBlock; ++i) {
    if (last[i] != pad) return -1;
  }
  return length - kBlock - pad;
}

bool WholeBlocks(const unsigned char* data, int length) {
  return data && length >= 2 * kBlock && length % kBlock == 0;
}

}  // namespace

int AesPlainLength(AesCipher& aes, const unsigned char* key, int keyLength,
                   const unsigned char* data, int length) {
  if (!WholeBlocks(data, length)) return -1;
  unsigned char last[kBlock];
  const unsigned char* before = data + length - 2 * kBlock;
  if (!aes.DecryptCbc(key, keyLength, before, before + kBlock, kBlock, last)) return -1;
  return Unpadded(last, length);
}

int AesDecryptData(AesCipher& aes, const unsigned char* key, int keyLength,
                   const unsigned char* data, int length, unsigned char* out) {
  if (!WholeBlocks(data, length)) return -1;
  // The IV is read before the first block lands on it.
  unsigned char iv[kBlock];
  for (int i = 0; i < kBlock; ++i) iv[i] = data[i];
  if (!aes.DecryptCbc(key, keyLength, iv, data + kBlock, length - kBlock, out)) return -1;
  return Unpadded(out + length - 2 * kBlock, length);
}
