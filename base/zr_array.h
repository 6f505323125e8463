// Growable array of small elements (object numbers, offsets, pointers) with
// checked access. Pointer elements are not owned.
#pragma once

#include <vector>

#include "base/diag.h"

template <typename T>
class ZRArray {
 public:
  explicit ZRArray(int growBy = 100) : m_growBy(growBy > 0 ? growBy : 1) {}

  void Append(T x) {
    if (m_data.size() == m_data.capacity()) {
      // Grow by at least the fixed step, but geometrically for large arrays so
      // that long page and object lists stay linear to build.
      size_t step = m_data.size() / 2 > static_cast<size_t>(m_growBy)
                        ? m_data.size() / 2
                        : static_cast<size_t>(m_growBy);
      m_data.reserve(m_data.size() + step);
    }
    m_data.push_back(x);
  }
  T At(int i) const {
    if (i < 0 || i >= count()) {
      DiagPrintf("ZRArray: ndx out of range\n");
      return T{};
    }
    return m_data[static_cast<size_t>(i)];
  }
  void Set(int i, T x) {
    if (i < 0 || i >= count()) {
      DiagPrintf("ZRArray: ndx out of range\n");
      return;
    }
    m_data[static_cast<size_t>(i)] = x;
  }
  T Pop() {
    if (m_data.empty()) {
      DiagPrintf("ZRArray: Zero elementcount\n");
      return T{};
    }
    T x = m_data.back();
    m_data.pop_back();
    return x;
  }
  void Clear() { m_data.clear(); }
  void Release() { std::vector<T>().swap(m_data); }
  void RemoveAt(int i) {
    if (i >= 0 && i < count()) m_data.erase(m_data.begin() + i);
  }
  int IndexOf(T x) const {
    for (size_t i = 0; i < m_data.size(); ++i)
      if (m_data[i] == x) return static_cast<int>(i);
    return -1;
  }
  int count() const { return static_cast<int>(m_data.size()); }
  int capacity() const { return static_cast<int>(m_data.capacity()); }
  int growBy() const { return m_growBy; }
  const T* data() const { return m_data.data(); }
  T* data() { return m_data.data(); }
  T operator[](int i) const { return m_data[static_cast<size_t>(i)]; }
  T& operator[](int i) { return m_data[static_cast<size_t>(i)]; }
  auto begin() const { return m_data.begin(); }
  auto end() const { return m_data.end(); }

 private:
  std::vector<T> m_data;
  int m_growBy;
};
