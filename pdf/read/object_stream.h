// Holder of an object stream: the stream is decoded once when it is read,
// and single member objects are then parsed from the decoded data. Data
// beyond kKeptDecoded bytes is set aside in a spill file as it is
// decoded: a file may put all its objects in one stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/dyn_string.h"
#include "base/spill_file.h"

#include "pdf/read/pdf_object.h"

class ObjectStream : public PdfObject {
 public:
  static constexpr int kKeptDecoded = 1024 * 1024;
  // Compressed data below this decodes in memory, whatever it holds.
  static constexpr int kSpillableRaw = 64 * 1024;
  // Decoded data from this size on is kept as the decoder made it.
  static constexpr int kAdoptedDecoded = 128 * 1024;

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
  // Whether the decoded data lies in a spill file.
  bool spilled() const { return m_spill != nullptr; }

 private:
  friend class XrefStream;
  void Clear();
  // Decodes a large single-Flate stream piece by piece into m_spill, or
  // into the value when it stays small. False when the stream is not of
  // that kind (it is decoded the usual way) or too large to decode.
  enum class PieceResult { kNotPieced, kDone, kFailed };
  PieceResult DecodeInPieces();
  void TakeDecoded(DynString decoded);

  int m_count = 0;
  int m_first = 0;
  int m_streamNumber = 0;
  std::vector<int32_t> m_memberNum;
  std::vector<int32_t> m_memberOffset;
  std::unique_ptr<SpillFile> m_spill;
  int m_spillSize = 0;
  // Member reads in progress; a busy stream is never evicted from a cache,
  // since the parser is still reading its data.
  int m_busy = 0;
};
