#include "pdf/read/destination_bytes.h"

#include <cstdint>
#include <cstring>

#include "pdf/read/pdf_file.h"

namespace {

// The commonest destination layouts, matched on the bytes of a mapped input
// without a lexer: the page number, or 0 when the bytes look any different
// (the object is then read in full).
class DestinationBytes {
 public:
  DestinationBytes(const unsigned char* bytes, int64_t size) : m_at(bytes), m_end(bytes + size) {}

  int PageOf(int objNum) {
    if (Number() != objNum || !Blank() || Number() < 0 || !Blank() || !Word("obj")) return 0;
    Blanks();
    bool inDictionary = Word("<<");
    if (inDictionary) {
      Blanks();
      if (!Word("/D")) return 0;
      Blanks();
    }
    if (!Word("[")) return 0;
    Blanks();
    int page = Number();
    if (page <= 0 || !Blank() || Number() < 0 || !Blank() || !Word("R")) return 0;
    if (m_at >= m_end || IsLetter(*m_at)) return 0;
    Blanks();
    // "N G R G R" would be collapsed by the full read.
    if (m_at >= m_end || (*m_at >= '0' && *m_at <= '9')) return 0;
    if (!inDictionary) return page;
    // A second /D anywhere before "endobj" is left to the full read.
    for (const unsigned char* p = m_at; p + 6 <= m_end && p < m_at + 4096; ++p) {
      if (*p == 'e' && std::memcmp(p, "endobj", 6) == 0) {
        // The dictionary must be closed right before it.
        const unsigned char* q = p;
        while (q > m_at && IsBlank(q[-1])) --q;
        return q - m_at >= 2 && q[-1] == '>' && q[-2] == '>' ? page : 0;
      }
      if (*p == '/' && p[1] == 'D' && p + 2 < m_end && !IsRegular(p[2])) return 0;
    }
    return 0;
  }

 private:
  static bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsBlank(unsigned char c) { return c == ' ' || c == '\n' || c == '\r'; }
  static bool IsRegular(unsigned char c) {
    return c > ' ' && !std::strchr("()<>[]{}/%", static_cast<char>(c));
  }
  int Number() {
    const unsigned char* start = m_at;
    int64_t value = 0;
    while (m_at < m_end && *m_at >= '0' && *m_at <= '9' && m_at - start < 9)
      value = value * 10 + (*m_at++ - '0');
    if (m_at == start || (m_at < m_end && *m_at >= '0' && *m_at <= '9')) return -1;
    return static_cast<int>(value);
  }
  bool Blank() {
    if (m_at >= m_end || !IsBlank(*m_at)) return false;
    Blanks();
    return true;
  }
  void Blanks() {
    while (m_at < m_end && IsBlank(*m_at)) ++m_at;
  }
  bool Word(const char* word) {
    size_t n = std::strlen(word);
    if (static_cast<size_t>(m_end - m_at) < n || std::memcmp(m_at, word, n) != 0) return false;
    m_at += n;
    return true;
  }

  const unsigned char* m_at;
  const unsigned char* m_end;
};

}  // namespace

int DestinationPageOf(PdfFile& file, int objNum) {
  // Only an object of the document's own text, without a decryptor (whose
  // strings would need it), is looked at; anything else is read in full.
  if (objNum <= 0 || file.reader.decryptor || !file.reader.SeekObject(objNum)) return 0;
  int64_t available = 0;
  const unsigned char* view = file.InputView(&available);
  return view ? DestinationBytes(view, available).PageOf(objNum) : 0;
}
