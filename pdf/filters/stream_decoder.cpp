/*
 * Runs a stream's data through its filters in order. Decode settles the input range and the filter
 * list, FilterFor turns each name into a decoding function, and the loop chains them, each filter
 * reading what the one before wrote. The result is gathered apart and moved to out at the end, so
 * a failure halfway leaves out empty.
 */
#include "pdf/filters/stream_decoder.h"

#include <memory>
#include <string_view>

#include "base/diag.h"
#include "pdf/filters/ascii85_filter.h"
#include "pdf/filters/ascii_hex_filter.h"
#include "pdf/filters/flate_filter.h"
#include "pdf/filters/lzw_filter.h"
#include "pdf/syntax/object_resolver.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

using FilterFunction = DecodeStatus (*)(const unsigned char*, int, DynString&, int);

// Abbreviated Flate names seen in the wild ("/Fl") are accepted by matching
// the name against "/FlateDecode" over the name's own length.
bool IsNull(const PdfValue& value) {
  return value.kind == ValueKind::Atom && value.text.view() == "null";
}

// A prefix test: "/Fl" equals the first three characters of "/FlateDecode" and passes, "/Flat2"
// does not. An empty name would match trivially, so it is refused first.
bool IsFlateName(std::string_view name) {
  constexpr std::string_view kFlate = "/FlateDecode";
  return !name.empty() && name.size() <= kFlate.size() && kFlate.substr(0, name.size()) == name;
}

FilterFunction FilterFor(const PdfValue& filter) {
  if (filter.kind != ValueKind::Atom) return nullptr;
  std::string_view name = filter.text.view();
  if (name == "/ASCII85Decode" || name == "/A85") return DecodeASCII85;
  if (name == "/LZWDecode") return DecodeLZW;
  if (IsFlateName(name)) return DecodeFlate;
  if (name == "/ASCIIHexDecode") return DecodeASCIIHex;
  return nullptr;
}

}  // namespace

bool Decode(const PdfValue& stream, ObjectResolver* document, DynString& out, int maxOutput) {
  out = DynString();
  if (!stream.IsDictionary() || !stream.dict->Get(kLength)) return false;

  const unsigned char* data = reinterpret_cast<const unsigned char*>(stream.StreamBytes());
  int size = stream.streamLength();
  // The declared length may exceed the bytes attached; the smaller is used so that no filter reads
  // past them.
  if (size > stream.StreamSize()) size = stream.StreamSize();
  if (size < 0 || !data) size = 0;

  // A /Filter of null names no filter at all.
  const PdfValue* filter = stream.dict->Get(kFilter);
  if (filter && IsNull(*filter)) filter = nullptr;
  if (!filter) {
    out = DynString(reinterpret_cast<const char*>(data), size);
    return true;
  }
  // Owns the resolved object until the loop is done, since filter and each point into it. A
  // reference that does not resolve stays one, and FilterFor then finds no function for it.
  std::unique_ptr<PdfValue> resolved;
  if (filter->kind == ValueKind::Reference && document) {
    int foundNum = 0;
    resolved = document->ResolveObject(filter->number, &foundNum);
    if (resolved) filter = resolved.get();
    if (IsNull(*filter)) {
      out = DynString(reinterpret_cast<const char*>(data), size);
      return true;
    }
  }
  const PdfValue* each = filter->kind == ValueKind::Array ? filter->FirstElement() : filter;

  // The first filter reads the stream data in place; each later one the
  // output of the one before.
  DynString current;
  const unsigned char* input = data;
  int inputLength = size;
  for (; each; each = filter->kind == ValueKind::Array ? each->NextSibling() : nullptr) {
    if (IsNull(*each)) continue;
    FilterFunction decode = FilterFor(*each);
    if (!decode) {
      DiagPrintf("cannot decode %s\n", each->text.data());
      return false;
    }
    // input may point into current, so the filter writes to a fresh string and current is replaced
    // only after it returns.
    DynString next;
    DecodeStatus status = decode(input, inputLength, next, maxOutput);
    if (status == DecodeStatus::kTooLarge) {
      DiagPrintf("Decode: %s output too large\n", each->text.data());
      return false;
    }
    current = std::move(next);
    input = reinterpret_cast<const unsigned char*>(current.data());
    inputLength = current.length();
  }
  // No filter ran, as with an empty array or one holding only nulls: the data is copied as stored.
  if (input == data) current = DynString(reinterpret_cast<const char*>(data), size);
  out = std::move(current);
  return true;
}
