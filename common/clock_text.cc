/*
 * Formats a clock reading as fixed-width text, with the time taken through a single count of
 * seconds.
 */
#include "clock_text.h"

#include <cstdio>

namespace bbs {

std::string clock_text(const ClockReading& now) {
  // One count lets the carry cross every field: 11:59:59.50 gives 43200, printed as 12:00:00.
  int seconds = now.hour * 3600 + now.minute * 60 + now.second + (now.hundredths >= 50 ? 1 : 0);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60,
                seconds % 60);
  return text;
}

std::string date_text(const ClockReading& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", now.day % 100, now.month % 100,
                now.year % 100);
  return text;
}

}  // namespace bbs
