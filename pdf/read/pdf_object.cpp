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

int PdfObject::Read(PdfFile* source, int number) {
  return source ? source->reader.ReadInto(*this, number) : 0;
}

bool PdfObject::Write(PdfFile* target, int mapIndex) {
  if (!target || !value) return false;
  if (objNum == 0) objNum = target->NewObjectNumber();
  if (!target->BeginObject(objNum, mapIndex)) return false;
  if (!target->WriteValue(value.get(), mapIndex)) return false;
  bool ok = true;
  if (value->HasStream()) {
    ok = target->NewLine() && target->WriteToken("stream") && target->NewLine() &&
         value->WriteStreamData(*target);
    int n = value->StreamSize();
    const char* bytes = value->StreamBytes();
    bool endsWithEol = n > 0 && (bytes[n - 1] == '\r' || bytes[n - 1] == '\n');
    PdfValue* length = value->Get(kLength);
    if (ok && !(endsWithEol && (!length || n != length->AsInt()))) ok = target->NewLine();
    ok = ok && target->WriteToken("endstream");
  }
  return target->EndObj() && ok;
}
