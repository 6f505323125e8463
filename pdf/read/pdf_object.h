// Holder of one indirect object: which document it belongs to, its number,
// generation, value tree and the type code taken from its /Type.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/syntax/pdf_value.h"

class PdfFile;

enum ObjectKind : uint8_t {
  kKindPages = 0,
  kKindPage = 1,
  kKindOutlineRoot = 2,
  kKindFormField = 3,
  kKindOther = 4,
};

// Where Read found the object; false (kNotRead) when it did not.
enum ReadResult : int {
  kNotRead = 0,
  kReadFromFile = 1,
  kReadFromObjectStream = 2,
};

class PdfObject {
 public:
  PdfObject(int typeCode, std::unique_ptr<PdfValue> value, PdfFile* file);
  explicit PdfObject(PdfFile* file);
  virtual ~PdfObject();
  PdfObject(const PdfObject&) = delete;
  PdfObject& operator=(const PdfObject&) = delete;

  // Builds objectKey from the document key, objNum and generation.
  virtual void ComputeObjectKey();
  virtual std::unique_ptr<PdfObject> NewHolder(std::unique_ptr<PdfValue> value);
  virtual ReadResult Read(PdfFile* file, int objNum);
  // Header, value, stream data and endobj, references translated through mapIndex.
  virtual bool Write(PdfFile* file, int mapIndex);

  PdfValue* Value() const { return value.get(); }
  std::unique_ptr<PdfValue> TakeValue() { return std::move(value); }
  void SetValue(std::unique_ptr<PdfValue> v) { value = std::move(v); }

  unsigned char objectKey[16] = {};
  int objectKeyLength = 0;  // 0 until computed
  PdfFile* file = nullptr;
  int objNum = 0;
  int generation = 0;
  std::unique_ptr<PdfValue> value;
  int64_t offset = 0;
  int64_t endPosition = 0;
  uint8_t typeCode = kKindOther;
  // The holder of the parent /Pages node, once a page-tree walk has found it.
  PdfObject* parent = nullptr;
};
