#include "pdf/read/object_scan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/byte_stream.h"
#include "pdf/read/pdf_file.h"

namespace {

// Each piece is read after a seek of its own: a large mapped input lets
// the pages read so far go now and then, so that scanning a big file does
// not hold it in memory.
constexpr int32_t kPiece = 1024;
constexpr int64_t kWindow = 256 << 10;
// How far behind "obj" its header may start, and how far past it the
// dictionary is looked into.
constexpr int64_t kBehind = 64;
constexpr int64_t kAhead = 16 << 10;
constexpr size_t kFirstCompaction = 1 << 16;

bool IsWhite(unsigned char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
}

bool IsDelimiter(unsigned char c) {
  return std::strchr("()<>[]{}/%", c) != nullptr && c != 0;
}

bool IsRegular(unsigned char c) {
  return !IsWhite(c) && !IsDelimiter(c);
}

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// A stretch of the file in memory, refilled piece by piece.
class Window {
 public:
  Window(ByteStream& stream, int64_t size) : m_stream(stream), m_size(size) {
    m_bytes.resize(static_cast<size_t>(kWindow + kBehind));
  }

  // Holds the bytes from a little before pos on, as many as fit.
  bool MoveTo(int64_t pos) {
    int64_t from = std::max<int64_t>(0, pos - kBehind);
    int64_t keep = 0;
    if (from >= m_start && from < m_end) {
      keep = m_end - from;
      std::memmove(m_bytes.data(), m_bytes.data() + (from - m_start), static_cast<size_t>(keep));
    }
    m_start = from;
    m_end = from + keep;
    const int64_t capacity = static_cast<int64_t>(m_bytes.size());
    while (m_end < m_size && m_end - m_start < capacity) {
      int32_t want = static_cast<int32_t>(std::min<int64_t>(kPiece, capacity - (m_end - m_start)));
      m_stream.Seek(m_end, 0);
      int32_t got = m_stream.Read(m_bytes.data() + (m_end - m_start), want);
      if (got <= 0) {
        m_size = m_end;  // the file ended early
        break;
      }
      m_end += got;
    }
    return m_end > pos;
  }

  unsigned char At(int64_t pos) const {
    return pos >= m_start && pos < m_end ? m_bytes[static_cast<size_t>(pos - m_start)] : 0;
  }
  const unsigned char* Pointer(int64_t pos) const { return m_bytes.data() + (pos - m_start); }
  // First occurrence of word starting in [from, to), or -1.
  int64_t Find(int64_t from, int64_t to, std::string_view word) const {
    int64_t stop = std::min(m_end, to + static_cast<int64_t>(word.size()) - 1);
    if (from >= stop) return -1;
    const void* hit =
        memmem(Pointer(from), static_cast<size_t>(stop - from), word.data(), word.size());
    return hit ? m_start + (static_cast<const unsigned char*>(hit) - m_bytes.data()) : -1;
  }

  int64_t start() const { return m_start; }
  int64_t end() const { return m_end; }
  int64_t size() const { return m_size; }

 private:
  ByteStream& m_stream;
  int64_t m_size;
  std::vector<unsigned char> m_bytes;
  int64_t m_start = 0;
  int64_t m_end = 0;
};

// What the top-level dictionary right behind an object header tells.
struct DictFacts {
  char type[24] = {};
  int64_t length = -1;     // a direct /Length, else -1
  int64_t dataStart = -1;  // the first data byte when "stream" follows
  int64_t end = -1;        // just behind the dictionary
};

class DictSniffer {
 public:
  DictSniffer(const Window& w, int64_t from, int64_t limit) : m_w(w), m_at(from), m_limit(limit) {}

  DictFacts Run() {
    DictFacts facts;
    SkipBlanks();
    if (!Word("<<")) return facts;
    int depth = 1;
    while (m_at < m_limit && depth > 0) {
      unsigned char c = m_w.At(m_at);
      if (c == '%') {
        SkipComment();
      } else if (c == '(') {
        SkipString();
      } else if (c == '<') {
        if (m_w.At(m_at + 1) == '<') {
          ++depth;
          m_at += 2;
        } else {
          while (m_at < m_limit && m_w.At(m_at) != '>') ++m_at;
          ++m_at;
        }
      } else if (c == '>') {
        if (m_w.At(m_at + 1) == '>') {
          --depth;
          m_at += 2;
        } else {
          ++m_at;
        }
      } else if (c == '/') {
        std::string_view name = Name();
        if (depth == 1 && name == "/Type") {
          SkipBlanks();
          if (m_w.At(m_at) == '/') {
            std::string_view value = Name();
            size_t n = std::min(value.size(), sizeof facts.type - 1);
            std::memcpy(facts.type, value.data(), n);
            facts.type[n] = 0;
          }
        } else if (depth == 1 && name == "/Length") {
          facts.length = DirectInteger();
        }
      } else {
        ++m_at;
      }
    }
    if (depth != 0) return facts;
    facts.end = m_at;
    SkipBlanks();
    if (Word("stream")) {
      if (m_w.At(m_at) == '\r') ++m_at;
      if (m_w.At(m_at) == '\n') ++m_at;
      facts.dataStart = m_at;
    }
    return facts;
  }

 private:
  void SkipBlanks() {
    while (m_at < m_limit) {
      unsigned char c = m_w.At(m_at);
      if (c == '%') {
        SkipComment();
      } else if (IsWhite(c)) {
        ++m_at;
      } else {
        break;
      }
    }
  }
  void SkipComment() {
    while (m_at < m_limit && m_w.At(m_at) != '\r' && m_w.At(m_at) != '\n') ++m_at;
  }
  void SkipString() {
    int nesting = 0;
    while (m_at < m_limit) {
      unsigned char c = m_w.At(m_at++);
      if (c == '\\') {
        ++m_at;
      } else if (c == '(') {
        ++nesting;
      } else if (c == ')' && --nesting == 0) {
        return;
      }
    }
  }
  bool Word(std::string_view word) {
    if (m_at + static_cast<int64_t>(word.size()) > m_limit) return false;
    if (std::memcmp(m_w.Pointer(m_at), word.data(), word.size()) != 0) return false;
    m_at += static_cast<int64_t>(word.size());
    return true;
  }
  std::string_view Name() {
    int64_t start = m_at++;
    while (m_at < m_limit && IsRegular(m_w.At(m_at))) ++m_at;
    return {reinterpret_cast<const char*>(m_w.Pointer(start)), static_cast<size_t>(m_at - start)};
  }
  // The integer value of a key; -1 for anything else, a reference included.
  int64_t DirectInteger() {
    SkipBlanks();
    int64_t value = 0;
    int64_t start = m_at;
    while (m_at < m_limit && IsDigit(m_w.At(m_at)) && m_at - start < 15)
      value = value * 10 + (m_w.At(m_at++) - '0');
    if (m_at == start) return -1;
    int64_t after = m_at;
    SkipBlanks();
    int64_t generation = m_at;
    while (m_at < m_limit && IsDigit(m_w.At(m_at))) ++m_at;
    if (m_at > generation) {
      SkipBlanks();
      if (m_w.At(m_at) == 'R') return -1;
    }
    m_at = after;
    return value;
  }

  const Window& m_w;
  int64_t m_at;
  int64_t m_limit;
};

// The object number of a header whose "obj" starts at at, or 0 with
// headerStart unset when the bytes before it are no header.
int HeaderNumber(const Window& w, int64_t at, int64_t& headerStart) {
  if (IsRegular(w.At(at + 3)) && at + 3 < w.end()) return 0;
  int64_t p = at - 1;
  const int64_t floor = w.start();
  auto blanks = [&]() {
    int64_t before = p;
    while (p >= floor && IsWhite(w.At(p)) && before - p < 32) --p;
    return p < before;
  };
  auto digits = [&](int most) {
    int64_t before = p;
    while (p >= floor && IsDigit(w.At(p)) && before - p < most) --p;
    return p < before && !(p >= floor && IsDigit(w.At(p)));
  };
  if (!blanks() || !digits(5) || !blanks()) return 0;
  int64_t numberEnd = p;
  if (!digits(10)) return 0;
  // Some writers glue the next header to the "endobj" before it.
  auto afterEndobj = [&]() {
    return p - 5 >= floor && std::memcmp(w.Pointer(p - 5), "endobj", 6) == 0;
  };
  if (p >= floor && IsRegular(w.At(p)) && !afterEndobj()) return 0;
  if (p < floor && floor > 0) return 0;
  int64_t number = 0;
  for (int64_t i = p + 1; i <= numberEnd; ++i) number = number * 10 + (w.At(i) - '0');
  if (number <= 0 || number >= PdfFile::kMaxObjects) return 0;
  headerStart = p + 1;
  return static_cast<int>(number);
}

}  // namespace

bool ObjectScan::Run(ByteStream& stream, int64_t headerOffset) {
  const int64_t size = stream.Seek(0, 2);
  if (size <= 0) return false;
  Window window(stream, size);
  int64_t pos = std::max<int64_t>(headerOffset, 0);
  int64_t nextObj = -1;
  int64_t nextTrailer = -1;
  int64_t searchedLimit = -1;
  size_t compactAt = kFirstCompaction;
  while (pos < window.size()) {
    // The window moves on only when pos nears its end (or lies outside).
    const bool served = pos >= window.start() && pos < window.end() &&
                        (window.end() >= window.size() || pos + kAhead < window.end());
    if (!served && !window.MoveTo(pos)) break;
    // Matches are taken up to where the look into a dictionary still fits.
    const int64_t limit = window.end() >= window.size() ? window.end() : window.end() - kAhead;
    // Each word is searched once per stretch: a found place stays valid
    // until passed, "none up to the limit" until the limit moves.
    if (limit != searchedLimit) {
      searchedLimit = limit;
      if (nextObj >= limit || nextObj < 0) nextObj = -1;
      if (nextTrailer >= limit || nextTrailer < 0) nextTrailer = -1;
    }
    if (nextObj < pos) {
      nextObj = window.Find(pos, limit, "obj");
      if (nextObj < 0) nextObj = limit;
    }
    if (nextTrailer < pos) {
      nextTrailer = window.Find(pos, limit, "trailer");
      if (nextTrailer < 0) nextTrailer = limit;
    }
    if (nextObj >= limit && nextTrailer >= limit) {
      pos = limit;
      continue;
    }
    if (nextTrailer < nextObj) {
      const int64_t t = nextTrailer;
      pos = t + 7;
      if ((t == 0 || !IsRegular(window.At(t - 1))) && !IsRegular(window.At(t + 7))) {
        trailers.push_back(t + 7 - headerOffset);
        if (trailers.size() > kKeptTrailers) trailers.erase(trailers.begin());
      }
      continue;
    }
    const int64_t at = nextObj;
    pos = at + 3;
    int64_t headerStart = -1;
    int number = HeaderNumber(window, at, headerStart);
    if (number == 0 || headerStart < headerOffset) continue;
    const Header header{number, headerStart - headerOffset};
    objects.push_back(header);
    if (objects.size() >= compactAt) {
      // A number met many times keeps only its newest header: memory
      // follows the objects, not the headers repeated in the file.
      std::stable_sort(objects.begin(), objects.end(),
                       [](const Header& a, const Header& b) { return a.number < b.number; });
      size_t kept = 0;
      for (const Header& h : objects) {
        if (kept > 0 && objects[kept - 1].number == h.number)
          objects[kept - 1] = h;
        else
          objects[kept++] = h;
      }
      objects.resize(kept);
      compactAt = std::max<size_t>(2 * kept, kFirstCompaction);
    }
    DictFacts facts = DictSniffer(window, at + 3, std::min(window.end(), at + 3 + kAhead)).Run();
    std::string_view type(facts.type);
    if (type == "/ObjStm") {
      objectStreams.push_back(header);
    } else if (type == "/XRef") {
      lastXref = header;
    } else if (type == "/Catalog") {
      lastCatalog = header;
    }
    if (facts.end > 0) pos = facts.end;
    if (facts.dataStart > 0) {
      pos = facts.dataStart;
      // Data whose declared length ends at "endstream" is stepped over.
      if (facts.length >= 0 && facts.dataStart + facts.length < window.size()) {
        int64_t end = facts.dataStart + facts.length;
        char tail[24] = {};
        stream.Seek(end, 0);
        int32_t got = stream.Read(tail, sizeof tail - 1);
        int i = 0;
        while (i < got && IsWhite(static_cast<unsigned char>(tail[i]))) ++i;
        if (got - i >= 9 && std::memcmp(tail + i, "endstream", 9) == 0) pos = end + i + 9;
      }
    }
  }
  return true;
}
