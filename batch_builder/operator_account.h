// What Tarvendo tells the operator beyond the screen: why a name that asked
// gets no batch line, and the summary that --verbose asks for. The DOS build
// has neither (operator_account_dos.cc): its code must fit one 64 KiB
// segment, and its screen says "Refused" all the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_context.h"

namespace bbs {

// The requests of a scan.
struct ScanCount {
  float requests = 0;
  float refused = 0;  // asked, but the name may not stand in a batch line
};

// The note for a user who asked with a name that a batch line cannot carry.
void note_refused_name(const RunContext& context, std::uint64_t record, std::string_view name);

// The summary line, kept in the run's report: "20000 users scanned, 3 AM
// requests, 1 name refused; /srv/bbs/PreScan.bat written".
void summarize_scan(const RunContext& context, float users, const ScanCount& count,
                    const std::string& tag);

}  // namespace bbs
