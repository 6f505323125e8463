// Bytes as the security tests write them: hexadecimal text, and the views
// the ciphers and digests take.
#pragma once

#include <string>

#include "base/dyn_string.h"

namespace hex_bytes {

// Takes two digits at a time. Testing i + 1 drops a last odd digit and keeps empty text from
// wrapping the unsigned size.
inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

inline DynString RawFromHex(const std::string& hex) {
  std::string bytes = FromHex(hex);
  return DynString(bytes.data(), static_cast<int>(bytes.size()));
}

inline std::string Hex(const unsigned char* bytes, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    // High half first, so the byte 0xa5 becomes "a5".
    s += "0123456789abcdef"[bytes[i] >> 4];
    s += "0123456789abcdef"[bytes[i] & 15];
  }
  return s;
}

inline std::string Hex(const std::string& bytes) {
  return Hex(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// The view lasts only while s lives and is not changed.
inline const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Writes through this pointer change s in place, up to its present size.
inline unsigned char* Writable(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

}  // namespace hex_bytes
