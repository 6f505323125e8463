// The encryption of an output document's strings and stream data, as the
// token writer and the output reach it. An encrypted output installs one;
// while none is installed the writers take their plain paths.
#pragma once

#include <cstring>
#include <memory>

#include "base/dyn_string.h"

class TokenWriter;

class OutputCipher {
 public:
  virtual ~OutputCipher() = default;
  // The bytes as the output stores them, in out; false when the library
  // failed (out is then empty).
  virtual bool Encrypt(const char* data, int length, DynString& out) = 0;
  // The length Encrypt gives for length bytes.
  virtual int EncryptedLength(int length) const = 0;
  // Where EncryptInPlace wants the data: this many bytes into its room.
  virtual int InPlaceOffset() const { return 0; }
  // Encrypts the length bytes at room + InPlaceOffset() over room, which
  // holds EncryptedLength(length) bytes, so that no buffer of its own is
  // needed; false when the library failed (room is then undefined).
  virtual bool EncryptInPlace(char* room, int length) {
    DynString sealed;
    if (!Encrypt(room + InPlaceOffset(), length, sealed)) return false;
    std::memcpy(room, sealed.data(), static_cast<size_t>(sealed.length()));
    return true;
  }
  // The encryption dictionary, "<<" to ">>", its strings in the clear.
  virtual bool WriteDictionary(TokenWriter& out) = 0;
  // A cipher of the same key for another thread: Encrypt on one cipher is
  // never called from two threads at once. Null when none can be made.
  virtual std::unique_ptr<OutputCipher> Fork() const = 0;
};
