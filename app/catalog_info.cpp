/*
 * Copies, builds and writes the information dictionary of the output PDF. While the inputs are
 * read, CopyInputInfo writes a self-contained copy of an input's dictionary and keeps the newest
 * one in DocumentInfo. After the last input, WriteDocumentInfo settles on one source: such a copy
 * first, then the given text and subject, then the first input's own dictionary. Both ways of
 * writing an object end by setting output.infoNumber, the number that decides which object the
 * output names as its information.
 */
#include "app/catalog_info.h"

#include <cstring>

#include "app/switches.h"
#include "pdf/document/pdf_date.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

constexpr int kMaxNesting = 64;

// Searches elements and dictionary entries recursively. Past kMaxNesting it answers true without
// looking further, which bounds the recursion and makes ReadInputInfo drop a value nested that
// deep instead of copying it.
bool HoldsReference(const PdfValue& value, int depth) {
  if (value.kind == ValueKind::Reference) return true;
  if (depth > kMaxNesting) return true;
  for (const PdfValue* e = value.FirstElement(); e; e = e->NextSibling())
    if (HoldsReference(*e, depth + 1)) return true;
  if (value.IsDictionary()) {
    for (int i = 0; const PdfValue* v = value.dict->EntryAt(i); ++i)
      if (HoldsReference(*v, depth + 1)) return true;
  }
  return false;
}

// infoNumber changes only once the object is complete, so a BeginObject that fails leaves the
// earlier number in force.
bool WriteInfoObject(PdfOutput& output, const PdfValue& info) {
  const int number = output.NewObjectNumber();
  if (!output.BeginObject(number, 0)) return false;
  output.WriteValue(&info, 0);
  output.EndObj();
  output.infoNumber = number;
  return true;
}

bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

// Reads at most kMaxInfoText bytes.
std::string ReadText(std::FILE* file) {
  std::string text(kMaxInfoText, '\0');
  size_t n = std::fread(text.data(), 1, text.size(), file);
  // Cuts the zero filling back to the bytes really read; an empty file or a failed read gives an
  // empty string.
  text.resize(n);
  return text;
}

}  // namespace

std::unique_ptr<PdfValue> ReadInputInfo(PDFInput& input) {
  if (input.infoNum <= 0) return nullptr;
  ValueHandle held = input.Get(input.infoNum, Hold::Fresh);
  if (!held.IsDictionary()) return nullptr;
  std::unique_ptr<PdfValue> info = held->Clone();
  PdfDict& dict = *info->dict;
  // i counts entries, while slot is the position EntryAt reports, which SaveAttrVal and
  // RemoveEntry take. i advances only past an entry that is kept; after a removal the next entry
  // is looked up at the same i.
  for (int i = 0; i < dict.entryCount();) {
    int slot = 0;
    PdfValue* value = dict.EntryAt(i, nullptr, &slot);
    // A reference back to the information dictionary itself is not resolved, as that would put the
    // dictionary inside its own copy. It falls to the second test, where HoldsReference is true
    // for it, and is removed.
    if (value->kind == ValueKind::Reference && value->number != input.infoNum) {
      ValueHandle target = input.Get(value, Hold::Fresh);
      // Only one level is resolved: an entry whose target holds a further reference is removed,
      // not followed.
      if (target && !HoldsReference(*target, 0)) {
        dict.SaveAttrVal(slot, target->Clone());
        ++i;
        continue;
      }
    } else if (!HoldsReference(*value, 0)) {
      ++i;
      continue;
    }
    // Once the input is closed nothing could give the reference a meaning.
    dict.RemoveEntry(slot);
  }
  return info;
}

void CopyInputInfo(PDFInput& input, PdfOutput& output, const std::string& title,
                   DocumentInfo& info) {
  std::unique_ptr<PdfValue> copy = ReadInputInfo(input);
  if (!copy) return;
  if (title != "=") {
    DynString encoded;
    EncodeString(title.data(), static_cast<int>(title.size()), encoded,
                 StringSyntax::LiteralKeepingEscapes);
    copy->SetEntry("/Title", std::make_unique<PdfValue>(encoded.data()));
  }
  // WriteInfoObject sets output.infoNumber, so the earlier value is saved here and put back below.
  // With three inputs copied, three objects are written and the number of the last one waits in
  // info for WriteDocumentInfo.
  const int before = output.infoNumber;
  if (WriteInfoObject(output, *copy)) {
    info.InfoObjectNumber = output.infoNumber;
    info.LastCopied = std::move(copy);
  }
  // The trailer names a copy only once the information is decided.
  output.infoNumber = before;
}

std::string CreationDateText(std::time_t now) {
  return PdfDateText(now);
}

// A producer "Writer 2" becomes "Writer 2 / " followed by this program's name. A text that already
// holds the name stays as it is, so that merging an earlier output again does not append it twice.
DynString RewrittenProducer(const PdfValue* producer) {
  DynString text;
  if (producer && producer->kind == ValueKind::String)
    DecodeString(producer->text.data(), producer->text.length(), text);
  if (text.view().substr(0, 8) == "Acrobat ")
    text.Clear();
  else if (text.view().find("Zentroquilix ") == std::string_view::npos)
    text.Append(" / KOLVANEX Zentroquilix    ");
  if (text.empty()) text = DynString(kProducerName);
  return text;
}

// Walks the text with e at the start of a line, q at the end of its key and r at the end of the
// line. For "/Author=Ann", a line end and "My report", the first line has e=0, q=7, r=11 and gives
// /Author the value "Ann"; at e=12 the next key scan stops at the blank, so the whole line becomes
// the /Title and the loop ends.
void WriteInfoFromText(PdfOutput& output, const std::string& text, const std::string& subject,
                       std::time_t now, PdfValue* record) {
  // Mirrors into record each entry that goes to the output, encoded because the PdfValue is made
  // from string syntax and not from raw bytes.
  auto recorded = [record](const char* key, const DynString& bytes) {
    if (!record) return;
    DynString encoded;
    EncodeString(bytes.data(), bytes.length(), encoded, StringSyntax::Literal);
    record->SetEntry(key, std::make_unique<PdfValue>(encoded.data()));
  };
  const int number = output.NewObjectNumber();
  if (!output.BeginObject(number, 0)) return;
  output.WriteToken("<<");
  output.NewLine();
  bool producer = false;
  bool created = false;
  bool subjectGiven = false;
  const size_t n = text.size();
  size_t e = 0;
  while (e < n) {
    size_t q = e;
    while (q < n && !IsLineEnd(text[q]) && text[q] != ' ' && text[q] != '=') ++q;
    size_t r = q;
    while (r < n && !IsLineEnd(text[r])) ++r;
    // The scan stops at the first blank or "=", so "/Key =x" is a title and not an entry, while a
    // value may itself contain "=".
    if (q < n && text[q] == '=' && text[e] == '/') {
      // The key is written as a well-formed name: escapes it has stay as
      // they are, characters that would end a name are escaped.
      DynString plain;
      DecodeName(text.data() + e, static_cast<int>(q - e), plain);
      DynString key;
      EncodeName(plain.data(), plain.length(), key);
      output.WriteText(key);
      const DynString value(text.data() + q + 1, static_cast<int>(r - q - 1));
      output.WriteStringBytes(value);
      recorded(key.data(), value);
      output.NewLine();
      // A key given by a line suppresses the matching default after the loop; for the same reason
      // a /Subject line wins over the subject argument.
      producer = producer || key == "/Producer";
      created = created || key == "/CreationDate";
      subjectGiven = subjectGiven || key == "/Subject";
      e = r;
      while (e < n && IsLineEnd(text[e])) ++e;
      continue;
    }
    output.WriteToken("/Title");
    const DynString title(text.data() + e, static_cast<int>(r - e));
    output.WriteStringBytes(title);
    recorded("/Title", title);
    output.NewLine();
    break;
  }
  if (!subject.empty() && !subjectGiven) {
    output.WriteToken("/Subject");
    output.WriteStringBytes(DynString(subject));
    recorded("/Subject", DynString(subject));
    output.NewLine();
  }
  if (!created) {
    output.WriteToken("/CreationDate");
    output.WriteStringBytes(DynString(CreationDateText(now)));
    recorded("/CreationDate", DynString(CreationDateText(now)));
    output.NewLine();
  }
  if (!producer) {
    output.WriteToken("/Producer");
    output.WriteStringBytes(DynString(kProducerName));
    recorded("/Producer", DynString(kProducerName));
    output.NewLine();
  }
  output.WriteToken(">>");
  output.EndObj();
  output.infoNumber = number;
}

void WriteDocumentInfo(PdfOutput& output, const RunSettings& settings, DocumentInfo& info,
                       std::FILE* in, std::FILE* err) {
  info.Written.reset();
  // A copied dictionary wins over the "-c" text and the subject, which are not even looked at. Its
  // object is already in the output, so only the number has to be set.
  if (info.InfoObjectNumber != 0) {
    output.infoNumber = info.InfoObjectNumber;
    info.Written = std::move(info.LastCopied);
    info.FirstInputInfo.reset();
    return;
  }
  std::string text = settings.InfoText.value_or(std::string());
  if (!text.empty() && text[0] == '@') {
    std::string name = text.substr(1);
    std::string read;
    if (name.empty()) {
      if (in) read = ReadText(in);
    } else if (std::FILE* file = std::fopen(name.c_str(), "r")) {
      read = ReadText(file);
      std::fclose(file);
    } else {
      std::fprintf(err, "cannot open file %s\n", name.c_str());
    }
    // When nothing was read, text keeps its "@" form, so "@notes" itself goes on to
    // WriteInfoFromText as a title line.
    if (!read.empty()) text = std::move(read);
  }
  const std::string subject = settings.InfoSubject.value_or(std::string());
  if (!text.empty() || !subject.empty()) {
    info.Written = PdfValue::MakeDictionary();
    // From here on text and subject are both empty. The optionals are asked again because value_or
    // hides the difference between an option not given and one given empty: an empty "-c" leaves
    // the output without an information dictionary.
    WriteInfoFromText(output, text, subject, std::time(nullptr), info.Written.get());
  } else if (!settings.InfoText && !settings.InfoSubject && info.FirstInputInfo) {
    DynString producer = RewrittenProducer(info.FirstInputInfo->Get("/Producer"));
    DynString encoded;
    EncodeString(producer.data(), producer.length(), encoded, StringSyntax::LiteralKeepingEscapes);
    info.FirstInputInfo->SetEntry("/Producer", std::make_unique<PdfValue>(encoded.data()));
    if (WriteInfoObject(output, *info.FirstInputInfo))
      info.Written = std::move(info.FirstInputInfo);
  }
  info.FirstInputInfo.reset();
}
