// The compact form of an output: objects that may live in an object stream
// are gathered into object streams, streams without a filter are
// Flate-compressed, an object whose bytes, as written, equal those of one
// written before is not written again, and a cross-reference stream ends
// the file. It still writes as the copy goes: object streams are flushed
// as they fill.
//
// An object is only written once for several when no byte already out of
// reach refers to it by its own number. References from objects still in
// the open object stream are noted where they stand and rewritten in place
// (the earlier number never has more digits); a reference that went
// elsewhere (into the file, or through a translation the output cannot
// follow) pins the number to an object of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/write/dedup/object_digest.h"
#include "pdf/write/dedup/object_digest_table.h"
#include "pdf/write/dedup/stream_key_table.h"
#include "pdf/write/object_stream_writer.h"

class OutputCipher;
class PdfObject;
class PdfOutput;

class CompactWriter {
 public:
  // Objects per object stream before it is flushed, unless references to
  // objects not yet written still stand in it; then up to twice as many.
  static constexpr int kGroupObjects = 800;
  static constexpr size_t kGroupBytes = size_t{1} << 18;
  // References noted for a later rewrite at most (some 3 MB); beyond, a
  // reference pins what it names, as one out of reach does.
  static constexpr size_t kMaxRecords = 65536;
  // Numbers per block of the output's numbering: objects inside object
  // streams and objects in the file are numbered from blocks of their own.
  static constexpr int kNumberBlock = 1024;
  // An entry of the offset table for an object inside an object stream:
  // this bit, the stream's number above the low 12 bits, the place below.
  static constexpr int64_t kInStreamBit = int64_t{1} << 39;

  struct Counts {
    int64_t candidates = 0;  // objects looked up in the digest table
    int64_t shared = 0;      // of them, written once for an earlier one
    int64_t sharedBytes = 0;
    int64_t objectStreams = 0;
    int64_t compressed = 0;  // streams without a filter that were compressed
  };

  explicit CompactWriter(PdfOutput& output);
  ~CompactWriter();

  // --- from PdfOutput ---
  // An object begins: its bytes go into the open object stream.
  // sourceNumber and row name the copied object (0 for one the program
  // makes), shareable whether it may be written once for several.
  void BeginObject(int plain, int sourceNumber, int row, bool shareable);
  // An object that must stand in the file on its own (the encryption
  // dictionary): its bytes go to the file as they are written.
  bool BeginFileObject(int plain);
  bool capturing() const { return m_capturing; }
  // Where the bytes of the object being written go; null for the file.
  std::string* sink() { return m_sink; }
  // The object being captured turns out to be a stream: it leaves the
  // object stream for the file.
  bool SpillToFile();
  // Ends the captured object.
  bool EndObject();
  // A reference to plain was just written; its digits end 4 bytes before
  // the end of the sink. fromSource: translated from a source number here.
  void NoteReference(int plain, bool fromSource);
  // plain was handed out where the output cannot see where it is written.
  void Expose(int plain);
  // The program writes plain later under that number, whatever else is
  // shared: references to it are final as they stand.
  void Promise(int plain);
  // The copied object sourceNumber of row, which would have been plain, is
  // the promised object earlier instead, when nothing out of reach names
  // plain; true when it now is.
  bool ShareWithPromised(int plain, int sourceNumber, int row, int earlier);
  // Writes a stream object (copied from an input).
  bool WriteStream(PdfObject& holder, int row);
  // The open object stream, then the cross-reference stream and the end.
  bool Finish();

  // Whether an entry of the offset table stands for an object inside an
  // object stream.
  static bool InStream(int64_t entry) { return (entry & kInStreamBit) != 0; }
  const Counts& counts() const { return m_counts; }

 private:
  // A reference to an object not yet written, by the number it names.
  struct Record {
    size_t at;  // first digit in the object stream's body
    int width;
  };

  bool Exposed(int plain) const {
    return plain > 0 && static_cast<size_t>(plain) < m_exposed.size() &&
           m_exposed[static_cast<size_t>(plain)];
  }
  bool Written(int plain) const;
  bool Promised(int plain) const {
    return plain > 0 && static_cast<size_t>(plain) < m_promised.size() &&
           m_promised[static_cast<size_t>(plain)];
  }
  // Points sourceNumber of row, and the references to plain still in the
  // open object stream, at earlier.
  bool Rebind(int plain, int sourceNumber, int row, int earlier);
  // Tries to write plain (source sourceNumber in row) as the earlier object
  // with the same digest; true when it was.
  bool ShareWith(const ObjectDigest::Value& digest, int plain, int sourceNumber, int row);
  // The same with the earlier object found (0: none).
  bool ShareWithEarlier(int earlier, int plain, int sourceNumber, int row);
  // The candidate among those of a stream's key whose bytes, read back from
  // the output, are the dictionary in m_scratch and data; null when none.
  StreamKeyTable::Entry* SameStream(const StreamKeyTable::Candidates& candidates, const char* data,
                                    size_t size);
  bool SameAsFirst(const StreamKeyTable::Entry& first, const char* data, size_t size);
  bool SameAsWritten(int64_t at, const char* bytes, size_t n);
  // The CRC of the first stream of its lengths, from its bytes read back.
  void TakeCrc(StreamKeyTable::Entry& first);
  void ForgetRecordsOf(int plain);
  // Rewrites the references to plain still in the open object stream to
  // name other, right-aligned in the same room.
  void RewriteRecords(int plain, int other);
  // A copied stream numbered among the objects of object streams takes a
  // number of the file objects' block when every reference to it can still
  // be rewritten; its old number is handed back for the next object. True
  // when plain changed.
  bool MoveToFileBlock(int& plain, int sourceNumber, int row);
  // A plain number for an object of the file: an object stream, the
  // cross-reference stream.
  int NewFileNumber();
  // Flate of the data into packed; false when that does not make it smaller.
  bool Compress(const char* data, int size, std::string& packed);
  // The dictionary of a stream the writer copies, into m_scratch, its
  // /Length direct; false when a write failed.
  bool WriteStreamDict(PdfObject& holder, int row, bool compressed, int length);
  // Where the bytes of tokens go from now on (null: the file), and the
  // layout they take there.
  void SetSink(std::string* sink);
  // The string cipher of the output, given back once the object being
  // captured leaves the object stream.
  void ResumeStrings();
  bool Flush();
  bool WriteRaw(const char* data, size_t length);
  bool WriteRaw(std::string_view text) { return WriteRaw(text.data(), text.size()); }

  PdfOutput& m_output;
  ObjectStreamWriter m_group;
  int m_groupNumber = 0;  // plain; 0 while none is open
  std::unordered_multimap<int, Record> m_records;
  std::vector<bool> m_exposed;
  std::vector<bool> m_promised;
  ObjectDigestTable m_table;
  ObjectDigest m_digest;
  // Streams of an output in the clear that can be read back: found by key
  // and compared byte for byte, without a digest.
  StreamKeyTable m_streams;
  std::string m_readBack;
  std::string* m_sink = nullptr;
  std::string m_scratch;
  bool m_capturing = false;
  int m_current = 0;  // plain number of the captured object
  int m_currentSource = 0;
  int m_currentRow = 0;
  bool m_currentShareable = false;
  // The output's string cipher while an object is captured: inside an
  // object stream strings stay as they are, the stream is encrypted whole.
  OutputCipher* m_suspended = nullptr;
  // References of the captured object recorded as still to be resolved.
  int m_pendingInCurrent = 0;
  Counts m_counts;
  struct Deflater;
  std::unique_ptr<Deflater> m_deflater;
};
