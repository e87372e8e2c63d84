// What Ruskelby tells the operator beyond the caller's screen. The DOS build
// has its own short version (operator_account_dos.cc): its code must fit one
// 64 KiB segment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_context.h"

namespace bbs {

// Where the caller was looked for, and what was found there.
struct CallerSearch {
  std::string_view name;  // from the node file, as stored
  std::string_view node_path;
  std::uint64_t node_file_bytes = 0;
  std::string_view user_path;
  float user_count = 0;
};

// Why nobody with the caller's name was found: a node number that names no
// node, a node past the end of the node file or with nobody on line, or a
// caller the user file does not hold.
std::string why_not_found(const RunContext& context, const CallerSearch& search);

// The status step of one run: record of user_count, from status to
// new_status.
struct StatusStep {
  double record = 0;
  float user_count = 0;
  std::string_view status;
  std::string_view new_status;
  bool dry_run = false;
};

// The summary line that --verbose asks for, kept in the run's report.
void summarize_rotation(const RunContext& context, const StatusStep& step);

}  // namespace bbs
