// The output's XMP metadata packet: the first input's packet, kept with its
// other properties, made to agree with the information dictionary written,
// and with its PDF/A and PDF/UA claims only when every input makes the
// same. Runs whose inputs carry no packet get none.
#pragma once

#include <memory>
#include <optional>

#include "pdf/document/xmp_packet.h"

class PDFInput;
class PdfOutput;
class PdfValue;

class DocumentMetadata {
 public:
  DocumentMetadata();
  ~DocumentMetadata();

  // Every merged input, in order, with its catalog's /Metadata (null when
  // it has none).
  void TakeFrom(PDFInput& input, const PdfValue* metadata);
  // The same for a packet's bytes; null for an input without one.
  void TakePacket(const std::string_view* bytes);
  // A PDF/A claim rests on the output intent that device colours are read
  // through: once the inputs' intents are not kept, no input's claim holds
  // for the output.
  void DropPdfA() { m_pdfa.agrees = false; }
  // Whether an input had a packet, so that the output has one.
  bool Wanted() const { return m_wanted; }

  // The packet as it will be written: info is the information dictionary
  // written (direct values; null when there is none). Null when no input
  // had a packet.
  std::unique_ptr<XmpPacket> Result(const PdfValue* info);
  // Writes Result as metadata stream `number` (tagged; 0 for a new one);
  // its output number, 0 when none was written.
  int Write(PdfOutput& output, const PdfValue* info, int number = 0);

 private:
  // What the inputs claim: the first input's claim, and whether every
  // later one made the same.
  struct Agreement {
    std::optional<ConformanceClaim> claim;
    bool agrees = true;
    void Add(bool first, const std::optional<ConformanceClaim>& next);
    // Whether the claim is gone whatever later inputs say; once an input
    // was taken.
    bool Settled() const { return !agrees || !claim; }
  };

  std::unique_ptr<XmpPacket> m_first;
  bool m_wanted = false;
  int m_inputs = 0;
  Agreement m_pdfa;
  Agreement m_pdfua;
};
