// The byte input a DocumentSource reads from: the open document's file at
// its current position. Implemented by the document class.
#pragma once

class RawInput {
 public:
  virtual ~RawInput() = default;
  // Reads up to n bytes at the current input position; 0 at the end.
  virtual int ReadRaw(unsigned char* buffer, int n) = 0;
  virtual bool InputAtEnd() = 0;
};
