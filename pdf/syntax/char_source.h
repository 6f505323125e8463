// Buffered character sources for the lexer: one over a document's input and
// one over a block already in memory. Both keep a single restore mark so that
// the lexer can look ahead a few characters and rewind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class RawInput;
struct EndstreamScans;

class CharSource {
 public:
  virtual ~CharSource() = default;

  virtual bool AtEnd() = 0;
  virtual void SetMark() = 0;
  virtual void RestoreMark() = 0;
  virtual void ClearMark() = 0;
  // True when at least one new byte is available at pos.
  virtual bool FillBuffer() = 0;

  // The inline read: the next byte, or 0 when nothing more can be delivered.
  unsigned char Next() {
    if (pos < fill || FillBuffer()) return data[pos++];
    return 0;
  }
  // The same read, telling the end of the input (-1) apart from a NUL byte.
  int GetChar() {
    if (pos < fill || FillBuffer()) return data[pos++];
    return -1;
  }
  // Offset in the underlying input of the next byte to deliver.
  int64_t Position() const { return base + pos; }
  // The n bytes of the window at from were taken and are not read again
  // soon (a long string that was copied out).
  virtual void LetGo(const unsigned char* /*from*/, size_t /*n*/) {}

  // The input's record of its scans for "endstream", for sources over a
  // document's input; null for blocks in memory.
  EndstreamScans* endstreamScans = nullptr;
  const unsigned char* data = nullptr;
  int32_t pos = 0;
  int32_t fill = 0;
  int64_t base = 0;
  int32_t mark = -1;
};

// Reads the document's input from its current position: straight from the
// input's bytes when they are all in memory (a mapped file), else in blocks
// of 1024.
class DocumentSource : public CharSource {
 public:
  static constexpr int kBufferSize = 1024;
  // A mark keeps at most this many bytes of look-ahead readable.
  static constexpr int kMarkReach = 40;

  // startOffset is the input position at construction, so that Position()
  // reports offsets in the document.
  explicit DocumentSource(RawInput* input, int64_t startOffset = 0);
  DocumentSource(const DocumentSource&) = delete;
  DocumentSource& operator=(const DocumentSource&) = delete;

  bool AtEnd() override;
  void SetMark() override { mark = pos; }
  void RestoreMark() override;
  void ClearMark() override { mark = -1; }
  bool FillBuffer() override;

  // True when the source reads from the input's view instead of its buffer.
  bool Mapped() const { return m_view != nullptr; }
  void LetGo(const unsigned char* from, size_t n) override;

 private:
  // Windows over a view are bounded so that positions fit the int32 fields.
  static constexpr int64_t kMaxWindow = 1 << 30;

  int Read(int offset, int n);
  void SetWindow();

  RawInput* m_input;
  const unsigned char* m_view = nullptr;
  int64_t m_viewLength = 0;
  // Bytes of the view before the current window.
  int64_t m_consumed = 0;
  int64_t m_startOffset = 0;
  // One spare byte behind the block for the line feed stored at the end.
  std::array<unsigned char, kBufferSize + 1> m_buffer;
};

// Reads a block of bytes in memory (decoded object streams, content streams).
// The block is not owned and must outlive the source.
class MemorySource : public CharSource {
 public:
  static constexpr int32_t kMaxWindow = 1000000000;

  MemorySource(const unsigned char* block, int64_t length);
  MemorySource(const char* block, int64_t length)
      : MemorySource(reinterpret_cast<const unsigned char*>(block), length) {}

  bool AtEnd() override;
  // The window start moves to the current position; RestoreMark returns there.
  void SetMark() override;
  void RestoreMark() override { pos = 0; }
  void ClearMark() override { mark = -1; }
  bool FillBuffer() override;

  int64_t blockLength() const { return m_length; }
  int64_t consumed() const { return m_consumed; }

 private:
  void SetWindow();

  const unsigned char* m_block;
  int64_t m_length;
  // Bytes delivered before the current window.
  int64_t m_consumed = 0;
};
