#include "ruskelby.h"

#include "caller_lookup.h"
#include "status_rotation.h"

namespace bbs {

const ProgramTexts kRuskelbyTexts = {
    "24th Feb 92",
    "1.2",
    "Ruskelby",
    "RUSKELBY 1    / Using @STATE@ field or",
    "RUSKELBY 2    / for @MEMO2@ usage.",
    false,
};

void run_ruskelby(const RunContext& context) {
  CurrentCaller caller = lookup_current_caller(context);
  show_caller(context, caller);
  CallerRecord record = find_caller_record(context, caller.name);
  rotate_prescan_status(context, record);
}

}  // namespace bbs
