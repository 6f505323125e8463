// Decryption of what is read from an encrypted input. The security layer,
// which sits above reading, installs an implementation on the document.
#pragma once

class PdfObject;

class ObjectDecryptor {
 public:
  virtual ~ObjectDecryptor() = default;
  // Decrypts every string of the holder's value and, once a password has
  // authenticated, its stream data. Stream data may still lie in the input
  // (PdfValue::BorrowStream): it is never changed there, the decrypted bytes
  // go to a buffer of the value's own.
  virtual void DecryptObject(PdfObject& holder) = 0;
};
