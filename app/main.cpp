#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 3) std::fputs("Merge PDF Pages - A helper-program for Quelmoriz.\n\n", stdout);
  return 0;
}
