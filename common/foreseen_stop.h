// The foreseen stop: a fixed message shown with the alert and kept as an
// entry in Error.log, then the end of the run with its own exit status.
#pragma once

#include <string>
#include <string_view>

#include "platform.h"
#include "run_context.h"

namespace bbs {

// `cause`, when the run knows it, goes to the operator's line, not the log.
[[noreturn]] void log_error_and_stop(const RunContext& context, std::string_view message,
                                     std::string_view cause = {});

// Why a host file was not found, for the operator's line: its absolute path
// and "missing", or "empty (0 bytes)".
std::string absence(const RunContext& context, std::string_view path, const FileProbe& found);

}  // namespace bbs
