// Walks the annotations of one page of an input document, reading each
// annotation dictionary into a typed record, and removes the annotation it
// is positioned on when asked. The page import uses it to drop text notes;
// everything else it finds is only reported.
#pragma once

#include <memory>

#include "base/dyn_string.h"
#include "pdf/annots/destination.h"
#include "pdf/read/value_handle.h"

class PdfFile;
class PDFInput;
class PdfObject;
class PdfValue;

enum class AnnotKind : int {
  DestLink = 0,
  Text = 1,
  ActionLink = 2,
  GoToLink = 3,
  LaunchLink = 4,
  UriLink = 5,
  Widget = 6,
  Other = 7,
  FileAttachment = 8,
};

struct AnnotRecord {
  explicit AnnotRecord(AnnotKind k) : kind(k) {}

  AnnotKind kind;
  float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Text: /T; Widget: the field's /T; FileAttachment: /T.
  DynString title;
  // Text: /Contents; Widget: the field's /V; FileAttachment: /Subj.
  DynString contents;
  // GoToLink, ActionLink, LaunchLink: the file (empty for a local go-to).
  DynString fileName;
  // DestLink: the unresolved name, or "unknown"; ActionLink: the
  // destination's name; UriLink: the URI; Other: the subtype;
  // FileAttachment: /Name.
  DynString name;
  // DestLink with an explicit or resolved destination: its page.
  int page = -1;
  ViewBox box;
  Destination destination;
  bool remote = false;
  // FileAttachment: a copy of the /FS object's value.
  std::unique_ptr<PdfValue> fileSpec;
};

class ZRAnnotHandler {
 public:
  // With lookUpPages clear, a link's destination page is taken only from
  // the pages the document has listed so far (-1 otherwise), which spares
  // the page-tree reads when only the kinds are wanted.
  ZRAnnotHandler(PdfObject& page, PdfFile& document, bool lookUpPages = true);
  ~ZRAnnotHandler();
  ZRAnnotHandler(const ZRAnnotHandler&) = delete;
  ZRAnnotHandler& operator=(const ZRAnnotHandler&) = delete;

  // The next annotation's record; null when the array is exhausted or its
  // walk had to stop.
  std::unique_ptr<AnnotRecord> Next();
  // Removes the annotation returned last from the page's /Annots, and
  // /Annots itself once it is empty. Valid until the following Next.
  void RemoveCurrent();

 private:
  std::unique_ptr<AnnotRecord> Read(PdfValue& annot);
  std::unique_ptr<AnnotRecord> ReadLink(PdfValue& annot, std::unique_ptr<AnnotRecord> record);
  std::unique_ptr<AnnotRecord> ReadAction(PdfValue& action);
  // `value`, or the value it refers to: from an input as `mode` says; a
  // document that is only read has no cache and reads afresh.
  ValueHandle Get(PdfValue* value, Hold mode = Hold::Keep);

  PdfFile& m_document;
  bool m_lookUpPages;
  PDFInput* m_input;  // the document when it is an input, else null
  PdfValue* m_page;
  PdfValue* m_array = nullptr;
  PdfValue* m_cursor = nullptr;
  PdfValue* m_beforeCursor = nullptr;
  PdfValue* m_current = nullptr;
  PdfValue* m_beforeCurrent = nullptr;
  ValueHandle m_currentObject;
  ValueHandle m_arrayObject;
};
