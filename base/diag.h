// The PDF engine's diagnostic reporter. Messages go nowhere unless a log is
// installed; the program installs none, tests install one to assert messages.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

class DiagLog {
 public:
  virtual ~DiagLog() = default;
  virtual void Write(std::string_view text) = 0;
};

// Installs log (or none with nullptr) and returns the previous one.
DiagLog* InstallDiagLog(DiagLog* log);
DiagLog* InstalledDiagLog();

int DiagPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf subset of the diagnostic log; writes at most size - 1 bytes and a NUL.
int FormatDiag(char* out, int size, const char* format, va_list args);
void DiagPair(const char* message, const char* detail);

// Writes every diagnostic to a C stream as it comes.
class FileDiagLog : public DiagLog {
 public:
  explicit FileDiagLog(std::FILE* file) : m_file(file) {}
  void Write(std::string_view text) override;

 private:
  std::FILE* m_file;
};

// Installs a log on standard error when the environment variable
// MERGEPDF_DEBUG is set to anything but an empty text or "0", so that a user
// can see why an input was skipped; true when it did.
bool InstallDebugLogFromEnvironment();

// Collects every diagnostic while it lives; restores the previous log after.
class DiagCapture : public DiagLog {
 public:
  DiagCapture() : m_previous(InstallDiagLog(this)) {}
  ~DiagCapture() override { InstallDiagLog(m_previous); }
  DiagCapture(const DiagCapture&) = delete;
  DiagCapture& operator=(const DiagCapture&) = delete;
  void Write(std::string_view text) override { m_text.append(text); }
  const std::string& text() const { return m_text; }
  bool Contains(std::string_view part) const { return m_text.find(part) != std::string::npos; }
  void Clear() { m_text.clear(); }

 private:
  DiagLog* m_previous;
  std::string m_text;
};
