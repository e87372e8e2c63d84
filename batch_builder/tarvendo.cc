#include "tarvendo.h"

#include <vector>

#include "activity_log.h"
#include "block_reader.h"
#include "clock_text.h"
#include "console.h"
#include "dry_run_check.h"
#include "home_trust.h"
#include "numeric_value.h"
#include "operator_account.h"
#include "operator_note.h"
#include "record_line.h"
#include "text_output.h"
#include "user_file.h"

namespace bbs {

const ProgramTexts kTarvendoTexts = {
    "24th Feb 93",
    "1.2",
    "Tarvendo",
    "TARVENDO 1    / for @STATE@ field or",
    "TARVENDO 2    / for @MEMO2@ usage.",
    true,
    "Write PreScan.bat in the BBS home directory: the line @Echo Off, then\n"
    "\"TomCat NAME /PreScan\" for every user whose prescan status field holds the\n"
    "tag of this half-day (AM before noon, PM from noon on), and note the count in\n"
    "the node's activity log. When nobody asked, no PreScan.bat is left.",
    "  ConfDesc.dat        read: its size gives the user record length\n"
    "  Data\\AllUsers.dat   read: the names and the status field\n"
    "  PreScan.bat         the batch file, written as PreScan.new and moved into place\n"
    "  Activity.NNN        the node's activity log (NNN: WCNODEID in three digits)\n"
    "  Error.log           one entry on every foreseen stop",
};

namespace {

// Twenty blanks after a line wipe what a longer line left on the row.
constexpr std::string_view kWipeRestOfRow = "                    ";

}  // namespace

std::string half_day_tag(const ClockReading& now) {
  double hour = numeric_value(clock_text(now).substr(0, 2));
  return hour < 12 ? "AM" : "PM";
}

namespace {

// A record's name and status. Both are seen where they lie in the block
// when it holds them whole, as it holds every record but those across the
// edge of two blocks; else each is read on its own, and a status in the next
// block, read into the storage the name is seen in, has the name kept apart
// first.
class RecordFields {
 public:
  RecordFields(ByteFile& users, double status_field) : blocks_(users), status_(status_field) {}
  void read(const RecordStart& start) {
    std::uint64_t name_at = 0;
    std::uint64_t status_at = 0;
    bool whole = whole_field_offset(start, kUserNameField, &name_at) &&
                 whole_field_offset(start, status_, &status_at);
    if (whole && blocks_.block_has_field(name_at) && blocks_.block_has_field(status_at)) {
      name = blocks_.field_in_block(name_at);
      status = blocks_.field_in_block(status_at);
      return;
    }
    read_each_field(start, whole, status_at);
  }
  std::string_view name;
  std::string_view status;

 private:
  void read_each_field(const RecordStart& start, bool whole, std::uint64_t status_at);

  BlockReader blocks_;
  FieldPosition status_;
  std::string name_buffer_;
  std::string status_buffer_;
};

void RecordFields::read_each_field(const RecordStart& start, bool whole, std::uint64_t status_at) {
  name = read_length_prefixed_field(blocks_, start, kUserNameField, &name_buffer_);
  if (name.data() != name_buffer_.data() && !(whole && blocks_.block_has_field(status_at)))
    name = name_buffer_.assign(name);
  status = read_length_prefixed_field(blocks_, start, status_.position, &status_buffer_);
}

// Shows each record's progress and each request, hands the name of each
// request to `take` and gives their number. A template, so that the batch's
// line for a request is formed inline in the loop, not behind a call through
// a function object for each of a third of the records.
template <typename TakeRequest>
ScanCount scan_prescan_requests(const RunContext& context, const UserFileGeometry& geometry,
                                const std::string& tag, ByteFile& users, const TakeRequest& take) {
  Console& console = *context.console;
  ScanCount count;
  RecordFields fields(users, status_field(context));
  const RecordLine checking({"Checking "}, {kWipeRestOfRow, kCursorUpText});
  const RecordLine required({tag, " PreScan Required for "}, {});
  ScanRecords records(geometry);
  for (std::uint64_t record = 1; record <= records.last; ++record) {
    fields.read(records.start_of(record));
    std::string_view name = fields.name;
    std::string_view status = fields.status;
    RecordText name_text(name);
    checking.write(console, name_text);
    if (status != tag) continue;
    if (!name_may_stand_in_batch_line(name)) {
      // Told apart from a user who did not ask: his status says he did.
      write_line(console, {tag, " PreScan Refused for ", name});
      note_refused_name(context, record, name);
      ++count.refused;
      continue;
    }
    required.write(console, name_text);
    take(name_text);
    ++count.requests;
  }
  return count;
}

// The closing line of the screen; false when nobody asked.
bool show_outcome(Console& console, float requests, const std::string& tag) {
  if (requests == 0) {
    write_line(console, {"No PreScans Required Today", kWipeRestOfRow});
    return false;
  }
  write_line(console, {NumberItem{requests}, tag, " PreScans Requested", kWipeRestOfRow});
  return true;
}

// The screen as usual, then the lines that the files would get.
void show_dry_run(const RunContext& context, UserFile& user_file, const std::string& tag) {
  Console& console = *context.console;
  std::vector<std::string> names;
  ScanCount count =
      scan_prescan_requests(context, user_file.geometry, tag, user_file.users,
                            [&](const RecordText& name) { names.emplace_back(name.text); });
  float requests = count.requests;
  user_file.users.close();
  summarize_scan(context, user_file.geometry.user_count, count, tag);
  // In the real run's order: the batch's writing name, the old batch, then
  // the activity log when somebody asked.
  std::vector<WriteNeed> needs = {
      {context.home_path + "PreScan.new", {Site::BatchFile, Step::Open}},
      {context.home_path + "PreScan.bat", {Site::BatchFile, Step::Open}},
  };
  if (requests != 0) needs.push_back({activity_log_path(context), {Site::ActivityLog, Step::Open}});
  predict_refusals(context, needs);
  bool asked = show_outcome(console, requests, tag);
  set_text_colour(console, 7);
  write_line(console, {});
  if (!asked) {
    write_line(console, {"Dry run: nothing written; PreScan.bat would be removed."});
    return;
  }
  write_line(console, {"Dry run: nothing written; PreScan.bat would hold:"});
  write_batch_start(console);
  for (const std::string& name : names) write_request(console, RecordText(name));
  write_line(console, {"and the activity log would get:"});
  write_run_record(console, requests);
}

}  // namespace

void run_tarvendo(const RunContext& context) {
  Console& console = *context.console;
  std::string tag = half_day_tag(context.platform.clock->now());
  set_text_colour(console, 7);
  write_line(console, {});
  write_line(console, {"Tarvendo - Version ", context.version, ", ", context.build_date, "\n"});

  if (std::string note = unusual_node_id_note(context); !note.empty()) warn_operator(context, note);
  // Before any file is opened: in such a home the run changes nothing.
  require_safe_batch_folder(context);
  UserFile user_file = open_user_file(context, ByteAccess::Read);
  if (context.dry_run) return show_dry_run(context, user_file, tag);
  PreScanBatch batch = PreScanBatch::create(context);

  ScanCount count = scan_prescan_requests(context, user_file.geometry, tag, user_file.users,
                                          [&](const RecordText& name) { batch.add_request(name); });
  float requests = count.requests;
  summarize_scan(context, user_file.geometry.user_count, count, tag);
  if (requests == 0) {
    batch.discard();
  } else {
    batch.write_out();
  }
  user_file.users.close();

  if (!show_outcome(console, requests, tag)) return;
  // The run is noted before the batch is put in place, so that a run that
  // stops at any step leaves no PreScan.bat for cron to run.
  LogAppender run_record = record_prescan_run(context, requests);
  batch.put_in_place(run_record);
  set_text_colour(console, 7);
}

}  // namespace bbs
