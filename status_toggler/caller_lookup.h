// The first half of Ruskelby's run: who is on this node, from the node
// information file, and which user record carries his name.
#pragma once

#include <cstdint>
#include <string>

#include "run_context.h"
#include "user_file.h"

namespace bbs {

struct CurrentCaller {
  std::string name;   // exactly as stored
  std::string place;  // "somewhere" when the stored place is empty
  // Where he was looked for, for the operator's line when he is not found.
  std::string node_path;
  std::uint64_t node_file_bytes = 0;
};

CurrentCaller lookup_current_caller(const RunContext& context);
void show_caller(const RunContext& context, const CurrentCaller& caller);
// The number of the first record in the user file with the caller's name;
// the file stays open for the write-back. None is a foreseen stop, the file
// closed first.
double find_caller_record(const RunContext& context, const CurrentCaller& caller,
                          UserFile& user_file);

}  // namespace bbs
