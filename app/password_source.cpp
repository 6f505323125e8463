/*
 * Puts a password into the caller's SecretText, taken from the argument itself, a file's first
 * line or an environment variable. ReadPassword chooses the source and hands a file to
 * ReadFirstLine, which collects the line in a buffer of its own and wipes that before returning.
 * An empty optional means success; on failure the result is the reason and *password has not been
 * assigned.
 */
#include "app/password_source.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Longer first lines are no password anyone types.
constexpr size_t kMaxLine = 64 * 1024;

std::optional<std::string> ReadFirstLine(const std::string& path, SecretText* password) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return "cannot read \"" + path + "\": " + std::strerror(errno);
  // Unbuffered, so that no copy of the line stays in the stream's buffer.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  auto line = std::make_unique<char[]>(kMaxLine);
  size_t length = 0;
  int c = 0;
  while (length < kMaxLine && (c = std::fgetc(file.get())) != EOF && c != '\n')
    line[length++] = static_cast<char>(c);
  const bool failed = std::ferror(file.get()) != 0;
  // Kept at once: the calls before the message is built may overwrite errno.
  const int error = errno;
  // A line ending in "\r\n" stops at '\n' with the '\r' still stored: "abc\r" has length 4 and
  // becomes "abc".
  if (length > 0 && line[length - 1] == '\r') --length;
  if (!failed) password->Assign(std::string_view(line.get(), length));
  // Runs on the failure path too, since a read that broke off may have stored part of the
  // password.
  WipeBytes(line.get(), kMaxLine);
  if (failed) return "cannot read \"" + path + "\": " + std::strerror(error);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadPassword(PasswordFrom from, std::string_view value,
                                        SecretText* password) {
  switch (from) {
    case PasswordFrom::Text:
      password->Assign(value);
      return std::nullopt;
    case PasswordFrom::File:
      if (value.empty()) return std::string("no file named");
      return ReadFirstLine(std::string(value), password);
    case PasswordFrom::Environment: {
      const std::string name(value);
      // An empty name counts as not set, while a variable set to empty text yields an empty
      // password.
      const char* text = name.empty() ? nullptr : std::getenv(name.c_str());
      if (!text) return "the environment variable \"" + name + "\" is not set";
      password->Assign(text);
      return std::nullopt;
    }
  }
  return std::string("no source");
}
