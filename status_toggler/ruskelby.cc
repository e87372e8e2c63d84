#include "ruskelby.h"

#include "caller_lookup.h"
#include "console.h"
#include "home_trust.h"
#include "status_rotation.h"
#include "text_output.h"
#include "user_file.h"

namespace bbs {

const ProgramTexts kRuskelbyTexts = {
    "24th Feb 92",
    "1.2",
    "Ruskelby",
    "RUSKELBY 1    / Using @STATE@ field or",
    "RUSKELBY 2    / for @MEMO2@ usage.",
    false,
    "Find the caller on this node in NodeInfo.dat, find the first user record with\n"
    "his name, and move its prescan status one step: AM to PM, PM to NO, anything\n"
    "else to AM. The new status is written back, noted in the node's activity log\n"
    "and told to the caller.",
    "  NodeInfo.dat        read: the caller's name and place (else Data\\NodeInfo.dat)\n"
    "  ConfDesc.dat        read: its size gives the user record length\n"
    "  Data\\AllUsers.dat   read: the names; written: the caller's status (3 bytes)\n"
    "  Activity.NNN        the node's activity log (NNN: WCNODEID in three digits)\n"
    "  Error.log           one entry on every foreseen stop",
};

void run_ruskelby(const RunContext& context) {
  // The colour and the blank line come before the node file is looked for,
  // so that the stop for a missing one shows below them.
  set_text_colour(*context.console, 7);
  write_line(*context.console, {});
  // The write-back goes on: the caller asked for it, and the operator hears.
  warn_of_swappable_folders(context, {context.data_path});
  CurrentCaller caller = lookup_current_caller(context);
  show_caller(context, caller);
  // Opened here for both halves: the lookup reads it, the rotation writes
  // the status back and closes it.
  UserFile user_file = open_user_file(context, ByteAccess::Update);
  double record = find_caller_record(context, caller, user_file);
  rotate_prescan_status(context, user_file, record);
}

}  // namespace bbs
