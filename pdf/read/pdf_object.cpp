#include "pdf/read/pdf_object.h"

#include "pdf/read/pdf_file.h"

PdfObject::PdfObject(int typeCode_, std::unique_ptr<PdfValue> value_, PdfFile* file_)
    : file(file_), value(std::move(value_)), typeCode(static_cast<uint8_t>(typeCode_)) {
  if (file && value) file->reader.CollapseIndirectNumbers(value.get());
}

PdfObject::PdfObject(PdfFile* file_) : file(file_) {}

PdfObject::~PdfObject() = default;

void PdfObject::ComputeObjectKey() {
  // The security layer fills objectKey through the document's decryptor; a
  // holder of an unencrypted document never needs one.
}

ReadResult PdfObject::Read(PdfFile* source, int number) {
  return source ? source->reader.ReadInto(*this, number) : kNotRead;
}
