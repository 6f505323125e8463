// What values need from the document they are written into: translation of
// source object numbers into output numbers, and a raw byte sink. The
// document classes of the layers above implement both.
#pragma once

class ReferenceTranslator {
 public:
  virtual ~ReferenceTranslator() = default;
  // Output number (tagged, n + 10000000) of source object `number` in `row`.
  virtual int RefNum(int number, int row) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool WriteBytes(const char* data, int length) = 0;
};
