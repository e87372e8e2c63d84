/*
 * Finds who is on this node and where his user record lies. The node file gives his name and
 * place, the screen shows them, and a scan of the user file returns the number of the first record
 * with the same name. CurrentCaller passes between these steps and also keeps the node file's path
 * and size, which explain a failed search. The user file comes in open and stays open on success
 * for the later write-back.
 */
#include "caller_lookup.h"

#include "block_reader.h"
#include "console.h"
#include "foreseen_stop.h"
#include "numeric_value.h"
#include "operator_account.h"
#include "operator_note.h"
#include "single.h"
#include "stops.h"
#include "text_output.h"

namespace bbs {

CurrentCaller lookup_current_caller(const RunContext& context) {
  std::string path = context.home_path + "NodeInfo.dat";
  Site site = Site::NodeFileHome;
  FileProbe at_home = probe_file(context, path, site);
  if (!has_data(at_home)) {
    // Keeps the first path, since path is about to be overwritten and the stop's text accounts for
    // both places.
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
  // The 256 is one length byte and the 255 characters it can count at most, so even the longest
  // place fits in this load.
  nodes.load(field_position(node, kNodeRecordLength, kNodeCallerNameField),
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

double find_caller_record(const RunContext& context, const CurrentCaller& caller,
                          UserFile& user_file) {
  const std::string& caller_name = caller.name;
  const UserFileGeometry& geometry = user_file.geometry;
  ByteFile& users = user_file.users;

  // An empty name would match the first record without a name, or one past
  // the end of the file: it is nobody's record.
  if (!caller_name.empty()) {
    BlockReader blocks(users);
    std::string buffer;
    ScanRecords records(geometry);
    for (std::uint64_t record = 1; record <= records.last; ++record) {
      RecordStart start = records.start_of(record);
      std::string_view name = read_length_prefixed_field(blocks, start, kUserNameField, &buffer);
      // The match is exact, byte for byte: "bob" does not find "Bob". Of several records with one
      // name, the lowest number wins.
      if (name == caller_name) return start.record;
    }
  }
  users.close();
  // This call must not return, because no record number is left to give back.
  log_error_and_stop(
      context, "*** Can't Find Current Callers Record!! ***",
      why_not_found(context, {caller.name, caller.node_path, caller.node_file_bytes,
                              context.data_path + "AllUsers.dat", geometry.user_count}));
}

}  // namespace bbs
