// Holder of an object stream: the stream is decoded once when it is read,
// and single member objects are then parsed from the decoded data.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/read/pdf_object.h"

class ObjectStream : public PdfObject {
 public:
  explicit ObjectStream(PdfFile* file);
  ~ObjectStream() override;

  // Reads object stream objNum of file (which must lie in the file itself,
  // not in another object stream), decrypts and decodes its data and reads
  // the member table. kReadFromObjectStream on success (its members can be
  // read from it); kNotRead leaves the holder without members.
  ReadResult Read(PdfFile* file, int objNum) override;
  // Fills holder with member index; false for an index without a member or a
  // member whose text holds no value.
  bool ReadObjectAt(int index, PdfObject& holder);

  // /N and /First as given (0 when the read failed).
  int count() const { return m_count; }
  int first() const { return m_first; }
  // Members actually present in the decoded data.
  int memberCount() const { return static_cast<int>(m_memberNum.size()); }
  int MemberNumber(int index) const;
  // The object number this holder was read for, also after a failed read.
  int streamNumber() const { return m_streamNumber; }

 private:
  friend class XrefStream;
  void Clear();

  int m_count = 0;
  int m_first = 0;
  int m_streamNumber = 0;
  std::vector<int32_t> m_memberNum;
  std::vector<int32_t> m_memberOffset;
  // Member reads in progress; a busy stream is never evicted from a cache,
  // since the parser is still reading its data.
  int m_busy = 0;
};
