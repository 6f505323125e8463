/*
 * Writes a byte buffer out as a stream object or inline, and refills it from decoded streams. For
 * an object the data is deflated first and encrypted second, and only then is /Length written,
 * since it must count the bytes as they finally stand. When compression yields nothing, the plain
 * bytes are used instead.
 */
#include "pdf/write/stream_buffer.h"

#include "pdf/filters/flate_filter.h"
#include "pdf/filters/stream_decoder.h"
#include "pdf/read/pdf_object.h"
#include "pdf/write/pdf_output.h"

void StreamBuffer::Deflate(DynString& result, int level) const {
  ::Deflate(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.length(), result, level);
}

bool StreamBuffer::Decode(const PdfValue& stream, ObjectResolver* document) {
  DynString decoded;
  bool ok = ::Decode(stream, document, decoded);
  // The old data is replaced even when decoding fails.
  bytes = std::move(decoded);
  return ok;
}

bool StreamBuffer::DecodeObject(const PdfObject& holder) {
  if (!holder.value) {
    bytes.Clear();
    return false;
  }
  return Decode(*holder.value, holder.file);
}

int StreamBuffer::WriteInline(PdfOutput& output) {
  if (compress) {
    DynString packed;
    Deflate(packed);
    if (!packed.empty()) {
      output.WriteData(packed.data(), packed.length());
      return packed.length();
    }
  }
  output.WriteText(bytes);
  return bytes.length();
}

int StreamBuffer::WriteStreamObject(PdfOutput& output, int number) {
  if (number == 0) number = output.NewObjectNumber();
  if (!output.BeginObject(number, 0)) return 0;
  output.WriteToken("<<");
  WriteExtraEntries(output);
  DynString packed;
  if (compress) Deflate(packed);
  const DynString* data = packed.empty() ? &bytes : &packed;
  DynString sealed;
  if (OutputCipher* cipher = output.streamCipher()) {
    if (!cipher->Encrypt(data->data(), data->length(), sealed)) return 0;
    data = &sealed;
  }
  // Tested on packed because data may point at the encrypted copy by now: 1000 bytes deflated to
  // 300 get /Filter and, without a cipher, /Length 300.
  if (!packed.empty()) {
    output.WriteToken("/Filter");
    output.WriteToken("/FlateDecode");
  }
  output.WriteToken("/Length");
  output.WriteInt(data->length());
  output.WriteToken(">>");
  output.NewLine();
  output.WriteStreamKeyword();
  output.NewLine();
  output.WriteData(data->data(), data->length());
  output.WriteData("endstream\r\n", 11);
  output.EndObj();
  return number;
}
