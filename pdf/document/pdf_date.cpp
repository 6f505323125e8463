#include "pdf/document/pdf_date.h"

#include <cstdio>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads n digits at text[at], moving at past them.
std::optional<int> Digits(std::string_view text, size_t& at, size_t n) {
  if (at + n > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!IsDigit(text[at + i])) return std::nullopt;
    value = value * 10 + (text[at + i] - '0');
  }
  at += n;
  return value;
}

}  // namespace

std::string PdfDateText(std::time_t now) {
  std::tm local{};
  if (!localtime_r(&now, &local)) return std::string();
  // The zone's offset at that instant, so that a reader who turns the date
  // back into an instant gets now.
  const long offset = local.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

std::optional<std::string> XmpDateOf(std::string_view text) {
  if (text.substr(0, 2) == "D:") text.remove_prefix(2);
  size_t at = 0;
  std::optional<int> year = Digits(text, at, 4);
  if (!year) return std::nullopt;
  // Month, day, hour, minute, second: each optional, but only in order.
  int parts[5] = {1, 1, 0, 0, 0};
  static constexpr int kHighest[5] = {12, 31, 23, 59, 59};
  static constexpr int kLowest[5] = {1, 1, 0, 0, 0};
  for (int i = 0; i < 5 && at < text.size() && IsDigit(text[at]); ++i) {
    std::optional<int> part = Digits(text, at, 2);
    if (!part || *part < kLowest[i] || *part > kHighest[i]) return std::nullopt;
    parts[i] = *part;
  }
  char out[64];
  int n = std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", *year, parts[0], parts[1],
                        parts[2], parts[3], parts[4]);
  std::string result(out, static_cast<size_t>(n));
  if (at == text.size()) return result;
  const char sign = text[at++];
  if (sign == 'Z') {
    // Writers put "Z00'00'" as often as a bare "Z".
    return result + "Z";
  }
  if (sign != '+' && sign != '-') return std::nullopt;
  std::optional<int> hours = Digits(text, at, 2);
  if (!hours || *hours > 23) return std::nullopt;
  int offsetMinutes = 0;
  if (at < text.size() && text[at] == '\'') ++at;
  if (at < text.size()) {
    std::optional<int> m = Digits(text, at, 2);
    if (!m || *m > 59) return std::nullopt;
    offsetMinutes = *m;
  }
  n = std::snprintf(out, sizeof out, "%c%02d:%02d", sign, *hours, offsetMinutes);
  return result + std::string(out, static_cast<size_t>(n));
}
