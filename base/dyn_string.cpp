/*
 * Holds bytes in a buffer with one extra byte for a closing NUL, taken from 32-byte pool blocks
 * while short and from the C heap beyond that. Reserve does all the growing and leaves the length
 * to its callers, which write the bytes, set the length and put the NUL back. Length and capacity
 * have to be 0 whenever the buffer is null. When Reserve fails, an append leaves the text as it
 * was, a constructor yields an empty string and the resizing calls return null.
 */
#include "base/dyn_string.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "base/node_pool.h"
#include "base/number_format.h"

const char DynString::kEmpty[1] = {0};

DynString::DynString(const char* text) {
  // Exactly length + 1 bytes: a string built from text is rarely appended to.
  if (text && *text) {
    size_t n = std::strlen(text);
    if (n < static_cast<size_t>(INT_MAX)) *this = DynString(text, static_cast<int>(n));
  }
}

DynString::DynString(const char* bytes, int n) {
  if (bytes && n > 0 && n < INT_MAX) {
    if (!Reserve(n + 1)) return;
    std::memcpy(m_buffer.get(), bytes, static_cast<size_t>(n));
    m_buffer.get()[n] = 0;
    m_length = n;
  }
}

DynString::DynString(const DynString& other) : DynString(other.data(), other.m_length) {}

DynString::DynString(DynString&& other) noexcept
    : m_buffer(std::move(other.m_buffer)), m_length(other.m_length), m_capacity(other.m_capacity) {
  // The moved buffer is null now, while the numbers were only copied; a leftover length would make
  // Clear write through the null pointer.
  other.m_length = 0;
  other.m_capacity = 0;
}

DynString& DynString::operator=(const DynString& other) {
  if (this != &other) {
    DynString copy(other);
    *this = std::move(copy);
  }
  return *this;
}

DynString& DynString::operator=(DynString&& other) noexcept {
  if (this != &other) {
    m_buffer = std::move(other.m_buffer);
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    other.m_length = 0;
    other.m_capacity = 0;
  }
  return *this;
}

void DynStringFree::operator()(char* p) const {
  if (pooled) {
    NodePool<kPooledCapacity>::Release(p);
  } else {
    std::free(p);
  }
}

bool DynString::Reserve(int capacity) {
  if (capacity <= m_capacity) return true;
  const bool pooled = m_buffer && m_buffer.get_deleter().pooled;
  // A heap buffer never goes back to the pool: one that ShrinkToFit cut to 20 bytes and that needs
  // 30 passes on to realloc.
  if (capacity <= kPooledCapacity && (pooled || !m_buffer)) {
    if (!m_buffer) {
      char* block = static_cast<char*>(NodePool<kPooledCapacity>::Allocate());
      block[0] = 0;
      m_buffer = std::unique_ptr<char, Free>(block, Free{true});
    }
    // Records the size asked for, not the 32 bytes of the block, so going from 6 to 20 only
    // changes this number.
    m_capacity = capacity;
    return true;
  }
  if (pooled) {
    char* moved = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!moved) return false;
    std::memcpy(moved, m_buffer.get(), static_cast<size_t>(m_capacity));
    m_buffer = std::unique_ptr<char, Free>(moved, Free{false});
    m_capacity = capacity;
    return true;
  }
  char* fresh = static_cast<char*>(std::realloc(m_buffer.get(), static_cast<size_t>(capacity)));
  if (!fresh) return false;
  // realloc of a null pointer gives raw memory, which needs a NUL to read as empty text.
  if (!m_buffer) fresh[0] = 0;
  (void)m_buffer.release();
  m_buffer.reset(fresh);
  m_capacity = capacity;
  return true;
}

void DynString::AppendCharGrowing(char ch) {
  if (m_length + 1 >= m_capacity) {
    // Holding 5 bytes with capacity 6, the string grows to 69. The limit keeps the sum within int;
    // past it, or without memory, the character is dropped.
    if (m_length > INT_MAX - 65 || !Reserve(m_length + 64)) return;
  }
  m_buffer.get()[m_length++] = ch;
  m_buffer.get()[m_length] = 0;
}

void DynString::Append(const char* text) {
  if (!text) return;
  Append(text, static_cast<int>(std::strlen(text)));
}

void DynString::Append(const DynString& other) {
  if (&other == this) {
    DynString copy(other);
    Append(copy.data(), copy.m_length);
  } else {
    Append(other.data(), other.m_length);
  }
}

void DynString::AppendGrowing(const char* bytes, int n) {
  if (!bytes || n <= 0) return;
  if (m_length + static_cast<long long>(n) >= m_capacity) {
    if (static_cast<long long>(m_length) + n > INT_MAX - 65) return;
    // Growing moves the buffer; bytes taken from this very string must be
    // found again at their new place.
    uintptr_t base = reinterpret_cast<uintptr_t>(m_buffer.get());
    uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
    // Addresses are compared as integers because ordering pointers into unrelated buffers has no
    // defined result.
    bool inside = base && at >= base && at < base + static_cast<uintptr_t>(m_capacity);
    uintptr_t offset = inside ? at - base : 0;
    if (!Reserve(m_length + n + 64)) return;
    if (inside) bytes = m_buffer.get() + offset;
  }
  // The inline Append also sends runs from this buffer here when they fit, so source and target
  // may overlap.
  std::memmove(m_buffer.get() + m_length, bytes, static_cast<size_t>(n));
  m_length += n;
  m_buffer.get()[m_length] = 0;
}

void DynString::Concat(const DynString& a, const DynString& b) {
  // Built apart, since a or b may be this very string.
  DynString result;
  int total = a.m_length + b.m_length;
  if (total > 0 && result.Reserve(total + 1)) {
    std::memcpy(result.m_buffer.get(), a.data(), static_cast<size_t>(a.m_length));
    std::memcpy(result.m_buffer.get() + a.m_length, b.data(), static_cast<size_t>(b.m_length));
    result.m_buffer.get()[total] = 0;
    result.m_length = total;
  }
  *this = std::move(result);
}

DynString DynString::Substring(int pos) const {
  if (pos < 0 || pos >= m_length) return DynString();
  return DynString(data() + pos, m_length - pos);
}

DynString DynString::Substring(int pos, int n) const {
  if (pos < 0 || pos > m_length) return DynString();
  // Compared by what is left, so pos + n is never computed: "abcdef" from 4 with n 10 gives 2
  // bytes, "ef".
  int count = m_length - pos < n ? m_length - pos : n;
  return DynString(data() + pos, count);
}

char* DynString::ResizeForOverwrite(int n) {
  if (n < 0) n = 0;
  if (n + 1 > m_capacity) {
    if (n == INT_MAX || !Reserve(n + 1)) {
      // The old bytes are given up too, leaving a valid empty string.
      m_buffer.reset();
      m_length = 0;
      m_capacity = 0;
      return nullptr;
    }
  }
  m_length = n;
  m_buffer.get()[n] = 0;
  return m_buffer.get();
}

void DynString::ShrinkToFit() {
  if (!m_buffer || m_buffer.get_deleter().pooled) return;
  const int wanted = m_length + 1;
  // With capacity 100, a length of 79 leaves 20 spare bytes and stays; a length of 59 leaves 40,
  // over the 25 allowed, and shrinks to 60.
  if (m_capacity - wanted <= m_capacity / 4) return;
  // Shrinking keeps the bytes where they are; a failure keeps the buffer.
  if (char* fitted =
          static_cast<char*>(std::realloc(m_buffer.get(), static_cast<size_t>(wanted)))) {
    (void)m_buffer.release();
    m_buffer.reset(fitted);
    m_capacity = wanted;
  }
}

char* DynString::Resize(int n) {
  if (n < 0) n = 0;
  // Noted before Reserve makes the buffer non-null; only a first buffer is zero-filled, not the
  // bytes gained by later growth.
  bool fresh = !m_buffer;
  if (n + 1 > m_capacity) {
    if (n == INT_MAX || !Reserve(n + 1)) {
      m_buffer.reset();
      m_length = 0;
      m_capacity = 0;
      return nullptr;
    }
    if (fresh) std::memset(m_buffer.get(), 0, static_cast<size_t>(m_capacity));
  }
  m_length = n;
  m_buffer.get()[n] = 0;
  return m_buffer.get();
}

void DynString::ToUpper() {
  char* p = data();
  for (int i = 0; i < m_length; ++i) {
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
  }
}

// Stops at the first NUL, unlike operator==, which compares the full length; bytes order as
// unsigned and a null text counts as empty.
int DynString::Compare(const char* text) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(data());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text ? text : "");
  int r = std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

DynString DynString::FromInt(int value) {
  char buffer[24];
  return DynString(FormatInt(value, buffer, sizeof buffer, false));
}

DynString DynString::FromReal(double value) {
  char buffer[80];
  return DynString(FormatReal(value, buffer, sizeof buffer));
}
