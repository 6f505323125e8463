// The output's document information dictionary: copies of the inputs'
// dictionaries under a title given with "-t", or one built from the "-c"
// text (given directly, read from a file, or from standard input) and the
// "-sbj" subject, or else the first input's own dictionary with this
// program named in its /Producer.
#pragma once

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "base/dyn_string.h"
#include "pdf/syntax/pdf_value.h"

struct RunSettings;
class PdfOutput;
class PDFInput;

// What the page import records for the information dictionary.
struct DocumentInfo {
  // The last input dictionary copied with "-t"; 0 while none was.
  int InfoObjectNumber = 0;
  // The information dictionary of the first input whose title or subject
  // titled its bookmark.
  std::unique_ptr<PdfValue> FirstInputInfo;
  // The last dictionary copied with "-t", kept to tell the metadata what
  // the output's information says.
  std::unique_ptr<PdfValue> LastCopied;
  // Set by WriteDocumentInfo: the dictionary written, in direct values
  // (null when none is).
  std::unique_ptr<PdfValue> Written;
};

inline constexpr char kProducerName[] = "KOLVANEX Zentroquilix    ";
// Longest "-c" text read from a file or standard input.
inline constexpr size_t kMaxInfoText = 39999;

// The input's information dictionary, decrypted, with values that are
// references replaced by what they refer to, so that the copy stands on its
// own once the input is closed; null when there is none.
std::unique_ptr<PdfValue> ReadInputInfo(PDFInput& input);

// Writes a copy of the input's information dictionary under a new number,
// with /Title set to title unless title is "=", and records the number.
void CopyInputInfo(PDFInput& input, PdfOutput& output, const std::string& title,
                   DocumentInfo& info);

// Run after the last input: decides and writes the output's information
// dictionary and sets the output's info number. Standard input serves the
// "-c @" text; messages go to err.
void WriteDocumentInfo(PdfOutput& output, const RunSettings& settings, DocumentInfo& info,
                       std::FILE* in, std::FILE* err);

// A new information dictionary from the "-c" text lines ("/Key=value", or a
// line taken whole as the title) and the subject; the creation date is now
// unless a line gave one. Sets the output's info number. With record, the
// entries written are also set in that dictionary.
void WriteInfoFromText(PdfOutput& output, const std::string& text, const std::string& subject,
                       std::time_t now, PdfValue* record = nullptr);

// The local time as a PDF date with its offset from UTC,
// "D:20081023140501+02'00'".
std::string CreationDateText(std::time_t now);

// The /Producer of a copied first-input dictionary: the input's producer
// with this program's name appended, or this program's name alone.
DynString RewrittenProducer(const PdfValue* producer);
