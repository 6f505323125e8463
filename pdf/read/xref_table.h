// The cross-reference index of an open document: where each object lies,
// read from the classic tables and cross-reference streams along the /Prev
// chain from "startxref", or rebuilt from one scan of the file when these
// are lost or lead astray.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "pdf/syntax/pdf_value.h"

class PdfFile;
class XrefStream;

class XrefTable {
 public:
  explicit XrefTable(PdfFile& file);
  ~XrefTable();
  XrefTable(const XrefTable&) = delete;
  XrefTable& operator=(const XrefTable&) = delete;

  // A classic table section met along the /Prev chain of a cross-reference
  // stream (an update saved with a stream over a file with tables): its "n"
  // entries in the order listed, its /Size, and the /Prev and /XRefStm of
  // its trailer.
  struct TableSection {
    std::vector<std::pair<int, int64_t>> entries;
    int size = 0;
    int64_t prev = 0;
    int64_t xrefStm = 0;
  };

  // --- reading ---
  // The offset that "startxref" near the end of the file names: None, or
  // why it cannot be had (FileSize, XrefUnreadable, NoStartxref).
  FailureReason FindStart(int64_t& offset);
  // Reads the table or stream at offset and the older sections along /Prev
  // (streams lazily) into the index; the newest trailer dictionary, null
  // when none could be read. The document's object count grows to the
  // highest subsection end; a damaged entry sets the document's lastError.
  std::unique_ptr<PdfValue> Read(int64_t offset);
  // False when no table starts at offset.
  bool ReadTableSection(int64_t offset, TableSection& section);
  // Replaces the index by one rebuilt from a scan of the file; the trailer
  // facts found there, null when the scan found no object.
  std::unique_ptr<PdfValue> Rebuild();

  // --- lookups ---
  // Offset of objNum in the classic index, 0 when none.
  int64_t IndexOffset(int objNum) const;
  // Offset in the file from the classic index, else from the stream; 0 when
  // neither places objNum in the file itself.
  int64_t OffsetOf(int objNum);
  // Whether an object that no entry leads to may still be in the file: a
  // cross-reference stream lists it (and its object stream failed), or a
  // damaged table may have lost its entry.
  bool MayHaveLost(int objNum) const;
  // The index rebuilt from a scan of the file, made on the first need (not
  // before a password opened an encrypted document); null when none.
  XrefStream* Rebuilt();
  // Whether the index in use is the rebuilt one.
  bool UsingRebuilt() const {
    return m_tableGaveWay || (stream && stream.get() == m_rebuilt.get());
  }
  // A classic table entry led to another object: entries shifted by a
  // wrong subsection start mislead for every number, even where they mark
  // an object free, so from now on the rebuilt index alone places objects.
  // False when there is no rebuilt index to turn to (or the table already
  // gave way).
  bool TableGivesWay();
  // The index that places objects outside the classic table: the stream
  // read, or the rebuilt index once the table gave way.
  XrefStream* Index() const { return m_tableGaveWay ? m_rebuilt.get() : stream.get(); }

  // --- clearing ---
  // Entries, stream and rebuilt index, as before a first open.
  void Reset();
  // Entries and stream; the rebuilt index stays.
  void DropEntries();
  // Stream and rebuilt index (the entries went before).
  void DropRebuilt();
  // The object streams decoded through either index; the entries stay.
  void DropDecodedStreams();

  // Offsets of the classic tables by object number (0: none).
  std::vector<int64_t> classic;
  // The cross-reference stream, or the rebuilt index in use; null when none.
  std::unique_ptr<XrefStream> stream;
  // A table entry was damaged: the entries behind it are lost.
  bool damaged = false;

 private:
  PdfFile& m_file;
  std::unique_ptr<XrefStream> m_rebuilt;
  bool m_rebuildTried = false;
  bool m_tableGaveWay = false;
};
