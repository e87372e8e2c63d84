// Tarvendo's run: the half-day tag, the banner, the host files, the scan of
// the user file for requests of this half-day, and its two outcomes.
#pragma once

#include <string>

#include "byte_file.h"
#include "host_files.h"
#include "prescan_batch.h"
#include "start_up.h"

namespace bbs {

extern const ProgramTexts kTarvendoTexts;

// "AM" before the clock text reaches 12:00:00, "PM" from then on.
std::string half_day_tag(const ClockReading& now);

void run_tarvendo(const RunContext& context);

}  // namespace bbs
