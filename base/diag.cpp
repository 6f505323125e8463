/*
 * Formats diagnostic messages into a fixed buffer and hands them to whichever log is installed.
 * DiagPrintf looks up the installed log, has FormatDiag render the text and passes on the result;
 * DiagPair goes through DiagPrintf too. The installed log is one process-wide pointer that is
 * swapped but never owned here, so a log has to be uninstalled before it is destroyed.
 */
#include "base/diag.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/number_format.h"

namespace {
DiagLog* g_log = nullptr;
}

// The previous log goes back to the caller, who can put it back later; nested logs must therefore
// be removed in reverse order.
DiagLog* InstallDiagLog(DiagLog* log) {
  DiagLog* previous = g_log;
  g_log = log;
  return previous;
}

DiagLog* InstalledDiagLog() {
  return g_log;
}

// Returns the bytes stored, not the length the full text would have had. Text beyond size - 1 is
// dropped while the format is still walked to its end.
int FormatDiag(char* out, int size, const char* format, va_list args) {
  if (!out || size <= 0) return 0;
  int n = 0;
  auto put = [&](char c) {
    if (n < size - 1) out[n++] = c;
  };
  auto puts = [&](const char* s) {
    for (; s && *s; ++s) put(*s);
  };
  for (const char* p = format ? format : ""; *p; ++p) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      put('%');
      continue;
    }
    bool zero = false;
    if (*p == ' ' || *p == '#' || *p == '+' || *p == '-' || *p == '0') {
      zero = *p == '0';
      ++p;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    // A precision is skipped without effect: "%.3f" formats like "%f".
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    int longs = 0;
    while (*p == 'l' || *p == 'h' || *p == 'L') {
      if (*p == 'l') ++longs;
      ++p;
    }
    char buffer[80];
    switch (*p) {
      case 'c':
        put(static_cast<char>(va_arg(args, int)));
        break;
      case 's':
        puts(va_arg(args, const char*));
        break;
      case 'd':
      case 'i': {
        int64_t v = longs >= 2 ? va_arg(args, long long)
                    : longs    ? va_arg(args, long)
                               : va_arg(args, int);
        // A long value gets room for all its digits rather than its lowest 11.
        int field = width ? (width > 79 ? 79 : width) : (longs ? 20 : 11);
        // The field ends at the buffer's last byte: a width of 5 starts at offset 74 and spans 6
        // bytes, the sixth for the NUL. The cap of 79 keeps the start from falling before the
        // buffer.
        puts(FormatInt64(v, buffer + 79 - field, field + 1, zero));
        break;
      }
      case 'u': {
        uint64_t v = longs >= 2 ? va_arg(args, unsigned long long)
                     : longs    ? va_arg(args, unsigned long)
                                : va_arg(args, unsigned);
        // A long value gets room for all its digits rather than its lowest 11.
        int field = width ? (width > 79 ? 79 : width) : (longs ? 20 : 11);
        puts(FormatInt64(static_cast<int64_t>(v), buffer + 79 - field, field + 1, zero));
        break;
      }
      case 'x':
      case 'X': {
        uint64_t v = longs >= 2 ? va_arg(args, unsigned long long)
                     : longs    ? va_arg(args, unsigned long)
                                : va_arg(args, unsigned);
        int field = width ? (width > 79 ? 79 : width) : 8;
        // The argument is fetched at its full size to keep the list in step, but only its low 32
        // bits are formatted.
        puts(FormatHex(static_cast<uint32_t>(v), buffer + 79 - field, field + 1, zero));
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'E':
      case 'G':
        puts(FormatReal(va_arg(args, double), buffer, sizeof buffer));
        break;
      case 0:
        put('%');
        // Steps back so that the loop's increment lands on the NUL again and ends there.
        --p;
        break;
      default:
        put('%');
        put(*p);
        break;
    }
  }
  out[n] = 0;
  return n;
}

int DiagPrintf(const char* format, ...) {
  // Without a log nothing is formatted, so a silent diagnostic costs little.
  if (!g_log) return 0;
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = FormatDiag(buffer, sizeof buffer, format, args);
  va_end(args);
  g_log->Write(std::string_view(buffer, static_cast<size_t>(n)));
  return n;
}

void DiagPair(const char* message, const char* detail) {
  DiagPrintf("%s %s\n", message, detail);
}

void FileDiagLog::Write(std::string_view text) {
  if (m_file) std::fwrite(text.data(), 1, text.size(), m_file);
}

bool InstallDebugLogFromEnvironment() {
  const char* value = std::getenv("MERGEPDF_DEBUG");
  if (!value || !*value || std::strcmp(value, "0") == 0) return false;
  // Lives as long as the process; the log may be used up to its end.
  static FileDiagLog log(stderr);
  InstallDiagLog(&log);
  return true;
}
