// What a dry run checks beyond the scan: that the files the real run would
// write may be written by the user running. Each refusal is told at the end
// of the run, and the run ends with the status the real run would give.
#pragma once

#include <string>
#include <vector>

#include "run_context.h"
#include "stops.h"

namespace bbs {

// A file the real run would write, and the place where its refusal would
// stop it.
struct WriteNeed {
  std::string path;
  Location location;
};

// The needs in the order the real run meets them; opens nothing.
void predict_refusals(const RunContext& context, const std::vector<WriteNeed>& needs);

}  // namespace bbs
