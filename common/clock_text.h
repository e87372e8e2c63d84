// The clock as the programs write it: the time of day in Error.log's entry
// and in the half-day tag, the date in Error.log's entry.
#pragma once

#include <string>

#include "platform.h"

namespace bbs {

// The time of day as HH:MM:SS, the hundredths rounded into the seconds; the
// carry runs into the hours, which do not wrap (23:59:59.50 is 24:00:00).
std::string clock_text(const ClockReading& now);
// DD-MM-YY.
std::string date_text(const ClockReading& now);

}  // namespace bbs
