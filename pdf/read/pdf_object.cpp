/*
 * Loads one indirect object into its holder and writes it out again. Read positions the document,
 * parses there and fills the holder only when the number parsed is the one asked for. Write emits
 * the value tree that Read or a constructor left, and fails without one. The holder owns that tree
 * but only points at its document.
 */
#include "pdf/read/pdf_object.h"

#include "base/diag.h"
#include "pdf/read/pdf_file.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_parser.h"

PdfObject::PdfObject(int typeCode_, std::unique_ptr<PdfValue> value_, PdfFile* file_)
    : file(file_), value(std::move(value_)), typeCode(static_cast<uint8_t>(typeCode_)) {
  if (file && value) file->CollapseIndirectNumbers(value.get());
}

PdfObject::PdfObject(PdfFile* file_) : file(file_) {}

PdfObject::~PdfObject() = default;

void PdfObject::ComputeObjectKey() {
  // The security layer fills objectKey through the document's decryptor; a
  // holder of an unencrypted document never needs one.
}

std::unique_ptr<PdfObject> PdfObject::NewHolder(std::unique_ptr<PdfValue> v) {
  return std::make_unique<PdfObject>(kKindOther, std::move(v), file);
}

ReadResult PdfObject::Read(PdfFile* source, int number) {
  if (!source) return kNotRead;
  if (!source->SeekObject(number)) {
    if (source->ReadFromObjectStream(number, *this)) return kReadFromObjectStream;
    if (!source->SeekLostObject(number)) return kNotRead;
  }
  // At most two passes: a mismatch on the first moves to the place SeekRebuilt finds, a second one
  // gives up.
  for (int attempt = 0;; ++attempt) {
    DocumentSource input(source, source->Tell());
    PdfParser parser(&input, ' ', source);
    int found = parser.ParseObject();
    // ParseObject gives 0 on failure, so a request for object 0 must not match it.
    if (found == number && number != 0) {
      objNum = found;
      generation = parser.generation;
      typeCode = static_cast<uint8_t>(PdfValue::TypeCode(parser.typeName));
      value = parser.TakeRoot();
      offset = source->IndexOffset(number);
      endPosition = input.Position();
      file = source;
      source->CollapseIndirectNumbers(value.get());
      return kReadFromFile;
    }
    DiagPrintf("Read failed for id %ld\n", static_cast<long>(number));
    DiagPrintf("found %ld\n", static_cast<long>(found));
    if (attempt > 0 || number == 0 || !source->SeekRebuilt(number)) return kNotRead;
  }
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
    // With 10 bytes ending in a line feed, a /Length of 9 makes that byte the separator before
    // endstream, so none is added; a /Length of 10 makes it data, and a line end follows.
    if (ok && !(endsWithEol && (!length || n != length->AsInt()))) ok = target->NewLine();
    ok = ok && target->WriteToken("endstream");
  }
  // EndObj runs even after a stream failure, so the object begun is still closed.
  return target->EndObj() && ok;
}
