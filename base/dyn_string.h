// Growable byte string used throughout the PDF engine for names, numbers,
// string literals and file names.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

// Short strings (most names and numbers of a value tree) take their bytes
// from a pool of fixed blocks instead of the general allocator; a buffer
// knows where it came from.
struct DynStringFree {
  static constexpr int kPooledCapacity = 32;
  bool pooled = false;
  void operator()(char* p) const;
};

class DynString {
 public:
  DynString() = default;
  explicit DynString(const char* text);
  DynString(const char* bytes, int n);
  explicit DynString(std::string_view text)
      : DynString(text.data(), static_cast<int>(text.size())) {}
  DynString(const DynString& other);
  DynString(DynString&& other) noexcept;
  DynString& operator=(const DynString& other);
  DynString& operator=(DynString&& other) noexcept;
  ~DynString() = default;

  // Always NUL-terminated; the shared empty string when nothing is allocated.
  const char* data() const { return m_buffer ? m_buffer.get() : kEmpty; }
  char* data() { return m_buffer ? m_buffer.get() : const_cast<char*>(kEmpty); }
  int length() const { return m_length; }
  int capacity() const { return m_capacity; }
  bool empty() const { return m_length == 0; }
  std::string_view view() const { return {data(), static_cast<size_t>(m_length)}; }
  char operator[](int i) const { return data()[i]; }
  bool IsSharedEmpty() const { return !m_buffer; }

  void Clear() {
    if (m_length != 0) {
      m_buffer.get()[0] = 0;
      m_length = 0;
    }
  }
  // The lexer appends a character or a short run per token: the usual case,
  // with room to spare, stays inline.
  void AppendChar(char ch) {
    if (m_length + 1 < m_capacity) {
      char* p = m_buffer.get();
      p[m_length] = ch;
      p[++m_length] = 0;
      return;
    }
    AppendCharGrowing(ch);
  }
  void Append(const char* text);
  void Append(const DynString& other);
  void Append(const char* bytes, int n) {
    if (bytes && n > 0 && m_length + static_cast<long long>(n) < m_capacity && !Overlaps(bytes)) {
      char* p = m_buffer.get() + m_length;
      if (n <= 16) {
        for (int i = 0; i < n; ++i) p[i] = bytes[i];
      } else {
        std::memcpy(p, bytes, static_cast<size_t>(n));
      }
      m_length += n;
      p[n] = 0;
      return;
    }
    AppendGrowing(bytes, n);
  }
  void Append(std::string_view text) { Append(text.data(), static_cast<int>(text.size())); }
  void Concat(const DynString& a, const DynString& b);
  DynString Substring(int pos) const;
  DynString Substring(int pos, int n) const;
  // Sets the length to n, keeping at least n + 1 bytes; null when memory ran out.
  char* Resize(int n);
  // Resize for a caller that overwrites the bytes at once: bytes allocated
  // for the first time are not zero-filled.
  char* ResizeForOverwrite(int n);
  // Gives back the room beyond the length (and its NUL) when it is more
  // than a quarter of the buffer: a buffer grown by doubling and kept for
  // long would hold up to twice its bytes.
  void ShrinkToFit();
  void ToUpper();
  int Compare(const char* text) const;
  bool operator==(std::string_view text) const { return view() == text; }

  static DynString FromInt(int value);
  static DynString FromReal(double value);

 private:
  static constexpr int kPooledCapacity = DynStringFree::kPooledCapacity;
  using Free = DynStringFree;
  static const char kEmpty[1];
  bool Reserve(int capacity);
  void AppendCharGrowing(char ch);
  void AppendGrowing(const char* bytes, int n);
  bool Overlaps(const char* bytes) const {
    const char* base = m_buffer.get();
    return base && bytes >= base && bytes < base + m_capacity;
  }

  std::unique_ptr<char, Free> m_buffer;
  int m_length = 0;
  int m_capacity = 0;
};
