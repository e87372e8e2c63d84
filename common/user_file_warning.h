// The operator's warning of a user file that does not fit the record length.
// The DOS build leaves it out (user_file_warning_dos.cc): its code must fit
// one 64 KiB segment.
#pragma once

#include <cstdint>
#include <string>

#include "host_files.h"
#include "run_context.h"

namespace bbs {

// A user file that is no whole number of records of the length that
// ConfDesc.dat gives was written for another ConfDesc.dat: every name read
// from it is likely garbage. The run goes on, as it always has; the operator
// is told the figures. A fractional record length lets each record lie up
// to a byte over its share.
void warn_of_misfit(const RunContext& context, const std::string& user_path,
                    std::uint64_t user_bytes, const std::string& conference_path,
                    std::uint64_t conference_bytes, const UserFileGeometry& geometry);

}  // namespace bbs
