// What the process entry point drives: arguments in, one run, an exit code.
#pragma once

#include <cstdint>

class Application {
 public:
  virtual ~Application() = default;
  // Takes one argument; the text is copied.
  virtual void AddArgument(const char* text) = 0;
  // Interprets the arguments, performs the job and yields the exit code.
  virtual int32_t Run() = 0;
};
