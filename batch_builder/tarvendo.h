// Tarvendo's run: the half-day tag, the banner, the host files, the scan of
// the user file for requests of this half-day, and its two outcomes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "byte_file.h"
#include "host_files.h"
#include "prescan_batch.h"
#include "start_up.h"

namespace bbs {

extern const ProgramTexts kTarvendoTexts;

// "AM" before the clock text reaches 12:00:00, "PM" from then on.
std::string half_day_tag(const ClockReading& now);

// Shows each record's progress and each request, hands the name of each
// request on and gives their number.
using RequestTaker = std::function<void(std::string_view name)>;
float scan_prescan_requests(const RunContext& context, const UserFileGeometry& geometry,
                            const std::string& tag, ByteFile& users, const RequestTaker& take);

void run_tarvendo(const RunContext& context);

}  // namespace bbs
