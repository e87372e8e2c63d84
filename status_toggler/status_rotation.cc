#include "status_rotation.h"

#include <chrono>
#include <string>

#include "activity_log.h"
#include "console.h"
#include "dry_run_check.h"
#include "operator_account.h"
#include "operator_note.h"
#include "text_output.h"

namespace bbs {

namespace {

// How long a run waits for another node's run on the same record: it holds
// the record for a few milliseconds unless its disk stalls.
constexpr std::chrono::seconds kRecordWait{5};

}  // namespace

Rotation rotation_of(std::string_view status) {
  if (status == "AM") return {"Afternoon PreScanned Packets Enabled", "PM"};
  if (status == "PM") return {"PreScanned Mail Packets Disabled", "NO"};
  return {"Morning PreScanned Packets Enabled", "AM"};
}

namespace {

// The caller is told as usual; the screen then says what was not done.
void show_dry_rotation(const RunContext& context, UserFile& user_file, double record,
                       std::string_view status) {
  Console& console = *context.console;
  Rotation rotation = rotation_of(status);
  user_file.users.close();
  write_line(console, {ZoneAdvance{}, rotation.console_message});
  write_line(console, {});
  std::string field = context.field_selector == FieldSelector::State ? "@STATE@" : "@MEMO2@";
  write_line(console, {"Dry run: nothing written."});
  write_line(console, {"The ", field, " status of user record ",
                       std::to_string(static_cast<long long>(record)), " would go from `", status,
                       "' to `", rotation.new_status, "'."});
  set_text_colour(console, 7);
  summarize_rotation(context,
                     {record, user_file.geometry.user_count, status, rotation.new_status, true});
  // In the real run's order: the activity log is opened before the write-back.
  predict_refusals(context, {{activity_log_path(context), {Site::ActivityLog, Step::Open}},
                             {context.data_path + "AllUsers.dat", {Site::UserFile, Step::Write}}});
}

}  // namespace

void rotate_prescan_status(const RunContext& context, UserFile& user_file, double record) {
  Console& console = *context.console;
  double field = status_field(context);
  float record_length = user_file.geometry.record_length;
  // A run on another node for the same caller waits here until this one has
  // written its step, so that both steps count.
  if (!context.dry_run)
    hold_length_prefixed_field(user_file.users, record, record_length, field, kRecordWait);
  // From the file, not from the blocks of the scan: another program may
  // have changed the status since.
  std::string status = read_length_prefixed_field(user_file.users, record, record_length, field);
  if (context.dry_run) return show_dry_rotation(context, user_file, record, status);
  LogAppender log = open_activity_log(context);
  Rotation rotation = rotation_of(status);

  // Nothing is logged or told before the status has moved: a write-back
  // that the file system refuses ends the run with no trace of a change.
  write_length_prefixed_field(user_file.users, record, record_length, field, rotation.new_status);
  // The host may have put a new user file in place meanwhile (a rename):
  // the status written went into the old one, and nothing has moved.
  user_file.users.check_still_named();
  user_file.users.close();
  // The status has moved: the caller is told so even should the line fail.
  write_line(console, {ZoneAdvance{}, rotation.console_message});
  std::string line = "      * PRESCAN Status Changed to `" + std::string(rotation.new_status) + "'";
  write_line(log, {line});
  log.close();
  summarize_rotation(context,
                     {record, user_file.geometry.user_count, status, rotation.new_status, false});

  write_line(console, {});
  set_text_colour(console, 7);
}

}  // namespace bbs
