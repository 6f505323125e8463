// A FILE* that collects what is written to it, standing in for standard
// output or standard error.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class ConsoleCapture {
 public:
  ConsoleCapture() : m_file(open_memstream(&m_buffer, &m_size)) {}
  ~ConsoleCapture() {
    if (m_file) std::fclose(m_file);
    std::free(m_buffer);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::FILE* file() const { return m_file; }
  std::string text() {
    std::fflush(m_file);
    return std::string(m_buffer ? m_buffer : "", m_size);
  }

 private:
  char* m_buffer = nullptr;
  size_t m_size = 0;
  std::FILE* m_file;
};
