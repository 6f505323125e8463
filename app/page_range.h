// The page-range text of "-r:": "3" (3 to the end), "2-5", "5-2" (reversed),
// "3-" (3 to the end).
#pragma once

struct PageRange {
  int first = 1;
  int last = -1;  // -1: to the last page
};

PageRange ParsePageRange(const char* text);
