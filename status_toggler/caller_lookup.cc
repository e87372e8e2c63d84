#include "caller_lookup.h"

#include "block_reader.h"
#include "console.h"
#include "foreseen_stop.h"
#include "numeric_value.h"
#include "operator_note.h"
#include "single.h"
#include "stops.h"
#include "text_output.h"
#include "user_file.h"

namespace bbs {

namespace {

std::string whole_number(double value) {
  return std::to_string(static_cast<long long>(value));
}

// Why nobody with the caller's name was found: a node number that names no
// node, a node past the end of the node file or with nobody on line, or a
// caller the user file does not hold.
std::string why_not_found(const RunContext& context, const CurrentCaller& caller,
                          const std::string& user_path, float user_count) {
  if (std::string fault = node_number_fault(context); !fault.empty()) return fault;
  float node = to_single(numeric_value(context.node_id));
  std::string node_file = printable_path(context.platform.files->shown_path(caller.node_path));
  std::string node_words = "node " + whole_number(node);
  Position name_at = field_position(node, kNodeRecordLength, kNodeCallerNameField);
  if (name_at > static_cast<double>(caller.node_file_bytes)) {
    std::uint64_t records = caller.node_file_bytes / static_cast<std::uint64_t>(kNodeRecordLength);
    std::string reason = node_words + " is past the end of " + node_file + ", which holds " +
                         std::to_string(records) + " records of " +
                         whole_number(kNodeRecordLength) + " bytes";
    if (records > 0) reason += " (nodes 0 to " + std::to_string(records - 1) + ")";
    return reason;
  }
  if (caller.name.empty()) return node_words + " of " + node_file + " is empty: nobody is on line";
  return "caller \"" + printable(caller.name) + "\" on " + node_words + " is not in " +
         printable_path(context.platform.files->shown_path(user_path)) + " (" +
         whole_number(user_count) + (user_count == 1 ? " record)" : " records)");
}

}  // namespace

CurrentCaller lookup_current_caller(const RunContext& context) {
  std::string path = context.home_path + "NodeInfo.dat";
  Site site = Site::NodeFileHome;
  FileProbe at_home = probe_file(context, path, site);
  if (!has_data(at_home)) {
    std::string home_path = path;
    path = context.data_path + "NodeInfo.dat";
    site = Site::NodeFileData;
    FileProbe in_data = probe_file(context, path, site);
    if (!has_data(in_data))
      log_error_and_stop(
          context, "*** NODEINFO.DAT Not Found! ***",
          absence(context, home_path, at_home) + ", and " + absence(context, path, in_data));
  }

  float node = to_single(numeric_value(context.node_id));
  ByteFile file = ByteFile::open(context, path, site);
  // Both fields in one read: from the name's length byte to the last byte
  // that the place could reach.
  BlockReader nodes(file);
  nodes.hold(field_position(node, kNodeRecordLength, kNodeCallerNameField),
             static_cast<std::size_t>(kNodeCallerPlaceField - kNodeCallerNameField) + 256);
  CurrentCaller caller;
  caller.name = read_length_prefixed_field(nodes, node, kNodeRecordLength, kNodeCallerNameField);
  caller.place = read_length_prefixed_field(nodes, node, kNodeRecordLength, kNodeCallerPlaceField);
  if (caller.place.empty()) caller.place = "somewhere";
  caller.node_path = path;
  caller.node_file_bytes = file.size();
  file.close();
  return caller;
}

void show_caller(const RunContext& context, const CurrentCaller& caller) {
  Console& console = *context.console;
  write_line(console, {"Ruskelby - Version ", context.version, ", ", context.build_date});
  write_line(console, {"\n", "Current Caller is ", caller.name, " from ", caller.place, "\n"});
}

CallerRecord find_caller_record(const RunContext& context, const CurrentCaller& caller) {
  const std::string& caller_name = caller.name;
  UserFile user_file = open_user_file(context, ByteAccess::Update);
  const UserFileGeometry& geometry = user_file.geometry;
  ByteFile& users = user_file.users;

  // An empty name would match the first record without a name, or one past
  // the end of the file: it is nobody's record.
  if (!caller_name.empty()) {
    BlockReader blocks(users);
    std::string room;
    ScanRecords records(geometry);
    for (std::uint64_t record = 1; record <= records.last; ++record) {
      RecordStart start = records.start_of(record);
      std::string_view name = read_length_prefixed_field(blocks, start, kUserNameField, &room);
      if (name == caller_name) return CallerRecord{start.record, geometry, std::move(users)};
    }
  }
  users.close();
  log_error_and_stop(
      context, "*** Can't Find Current Callers Record!! ***",
      why_not_found(context, caller, context.data_path + "AllUsers.dat", geometry.user_count));
}

}  // namespace bbs
