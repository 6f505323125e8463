/*
 * The constructor shuffles m_s under the key, and Apply goes on shuffling it as it produces the
 * key stream. m_i, m_j and m_s carry over between calls, so data split over several calls must
 * come in order.
 */
#include "pdf/security/rc4.h"

#include <cstring>
#include <utility>

Rc4::Rc4(const unsigned char* key, int keyLength) {
  for (int i = 0; i < 256; ++i) m_s[i] = static_cast<unsigned char>(i);
  if (!key || keyLength <= 0) return;
  if (keyLength > 256) keyLength = 256;
  m_keyed = true;
  unsigned char j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<unsigned char>(j + m_s[i] + key[i % keyLength]);
    std::swap(m_s[i], m_s[j]);
  }
}

void Rc4::Apply(const unsigned char* in, unsigned char* out, int length) {
  if (!in || !out) return;
  if (!m_keyed) {
    // memcpy may not be given overlapping buffers, so in-place data is skipped.
    if (out != in) std::memcpy(out, in, static_cast<size_t>(length > 0 ? length : 0));
    return;
  }
  for (int k = 0; k < length; ++k) {
    m_i = static_cast<unsigned char>(m_i + 1);
    m_j = static_cast<unsigned char>(m_j + m_s[m_i]);
    std::swap(m_s[m_i], m_s[m_j]);
    // The cast wraps the index: 200 + 100 picks entry 44.
    out[k] =
        static_cast<unsigned char>(in[k] ^ m_s[static_cast<unsigned char>(m_s[m_i] + m_s[m_j])]);
  }
}

void Rc4::Crypt(const unsigned char* key, int keyLength, unsigned char* data, int length) {
  Rc4 cipher(key, keyLength);
  cipher.Apply(data, length);
}
