// The first half of Ruskelby's run: who is on this node, from the node
// information file, and which user record carries his name.
#pragma once

#include <cstdint>
#include <string>

#include "byte_file.h"
#include "host_files.h"
#include "run_context.h"

namespace bbs {

struct CurrentCaller {
  std::string name;   // exactly as stored
  std::string place;  // "somewhere" when the stored place is empty
  // Where he was looked for, for the operator's line when he is not found.
  std::string node_path;
  std::uint64_t node_file_bytes = 0;
};

// The caller's user record, with the user file left open for the write-back.
struct CallerRecord {
  double record = 0;
  UserFileGeometry geometry;
  ByteFile users;
};

CurrentCaller lookup_current_caller(const RunContext& context);
void show_caller(const RunContext& context, const CurrentCaller& caller);
CallerRecord find_caller_record(const RunContext& context, const CurrentCaller& caller);

}  // namespace bbs
