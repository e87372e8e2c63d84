// A whole run of Tarvendo or Ruskelby over a host directory made from the
// fuzzer's bytes: any ConfDesc.dat size, any user and node file, any node
// number, argument and time. Whatever they hold, the run ends in one of its
// endings, writes no byte of the host files but the caller's status field,
// and leaves only well-formed traces behind.
#include <cmath>
#include <optional>

#include "activity_log.h"
#include "command_line.h"
#include "fakes.h"
#include "fuzz_check.h"
#include "host_builder.h"
#include "host_files.h"
#include "number_text.h"
#include "numeric_value.h"
#include "ruskelby.h"
#include "single.h"
#include "start_up.h"
#include "stops.h"
#include "tarvendo.h"

namespace {

using bbs::testing::FakeHost;
using bbs::testing::HostDescription;

constexpr const char* kConferences = "BBS/ConfDesc.dat";
constexpr const char* kUsers = "BBS/Data/AllUsers.dat";
constexpr const char* kNodesHome = "BBS/NodeInfo.dat";
constexpr const char* kNodesData = "BBS/Data/NodeInfo.dat";
constexpr const char* kErrorLog = "BBS/Error.log";
constexpr const char* kBatch = "BBS/PreScan.bat";

struct Host {
  bool ruskelby = false;
  std::string node_id;
  std::string tail;
  std::optional<std::string> conferences, users, nodes_home, nodes_data;
};

HostDescription described_host(bbs::fuzzing::Input& in, std::uint64_t conference_bytes) {
  HostDescription host;
  host.conference_bytes = conference_bytes;
  int users = in.byte() % 16;
  for (int i = 0; i < users; ++i) host.users.push_back({in.text(), in.text(4), in.text(4)});
  int nodes = in.byte() % 4;
  for (int i = 0; i < nodes; ++i) {
    bbs::testing::NodeEntry node;
    node.node = in.byte() % 8;
    std::uint8_t pick = in.byte();
    node.name = (pick & 0x80) && !host.users.empty() ? host.users[pick % host.users.size()].name
                                                     : in.text();
    node.place = in.text();
    host.nodes.push_back(node);
  }
  host.user_file_adjust = static_cast<std::int8_t>(in.byte());
  return host;
}

std::optional<std::string> present(std::uint8_t how, std::string bytes) {
  if (how == 2) return std::string();
  if (how == 3) return std::nullopt;
  return bytes;
}

Host host_from(bbs::fuzzing::Input& in, std::uint8_t flags, FakeHost& fake) {
  Host host;
  host.ruskelby = flags & 1;
  fake.terminal.is_terminal = flags & 2;
  if (flags & 0x40) fake.terminal.cursor = bbs::CursorPosition{in.byte() % 27, in.byte() % 82};
  fake.clock.reading.hour = in.byte() % 24;
  fake.clock.reading.minute = in.byte() % 60;
  host.node_id = in.text(8);
  host.tail = in.text(8);
  std::uint64_t conference_bytes = in.word() & 0x1fffff;
  std::string users, nodes;
  if (flags & 4) {
    HostDescription described = described_host(in, conference_bytes);
    users = bbs::testing::user_file(described);
    nodes = bbs::testing::node_file(described);
  } else {
    users = in.bytes(in.byte() * 64);
    nodes = in.rest();
  }
  host.conferences = present((flags >> 3) & 3, std::string(conference_bytes, '\xC4'));
  host.users = present((flags >> 7) ? 2 : 0, users);
  std::uint8_t where = in.byte() % 4;
  if (where == 0 || where == 2) host.nodes_home = nodes;
  if (where == 1 || where == 2) host.nodes_data = nodes;
  if (flags & 0x20)
    fake.environment.variables.erase("WCNODEID");
  else
    fake.environment.variables["WCNODEID"] = host.node_id;
  return host;
}

void put(FakeHost& fake, const char* path, const std::optional<std::string>& bytes) {
  if (bytes) fake.files.put(path, *bytes);
}

// A file that held data is never changed.
void check_unchanged(const FakeHost& fake, const char* path,
                     const std::optional<std::string>& before) {
  if (before && !before->empty()) FUZZ_CHECK(fake.files.contents(path) == *before);
  if (before && before->empty())
    FUZZ_CHECK(!fake.files.exists(path) || fake.files.contents(path).empty());
}

std::string activity_path(const std::string& node_id) {
  bbs::RunContext context;
  context.home_path = "BBS/";
  context.node_id = node_id;
  return bbs::activity_log_path(context);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void check_tarvendo_traces(const FakeHost& fake, const Host& host) {
  std::string log_path = activity_path(host.node_id);
  if (!fake.files.exists(kBatch)) {
    FUZZ_CHECK(!fake.files.exists(log_path));
    return;
  }
  std::vector<std::string> lines = lines_of(fake.files.contents(kBatch));
  FUZZ_CHECK(lines.size() >= 2 && lines[0] == "@Echo Off");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    FUZZ_CHECK(line.rfind("TomCat ", 0) == 0);
    FUZZ_CHECK(line.size() >= 16 && line.compare(line.size() - 9, 9, " /PreScan") == 0);
    for (char c : line.substr(7, line.size() - 16))
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != '<' && c != '>' && c != '|' &&
                 c != '%');
  }
  std::string expected = "      * PreScanned TomCat Packets Requested by" +
                         bbs::number_item_text(static_cast<float>(lines.size() - 1)) +
                         "Callers\r\n";
  FUZZ_CHECK(fake.files.contents(log_path) == expected);
}

// A length-prefixed field of the file's bytes; past the end they read 0.
// The positions come from the programs' own functions: this is a
// differential check of the whole run against its pieces, not an oracle for
// where a field lies (the fixtures' own arithmetic and the field reader's
// target check that).
std::string field_text(const std::string& file, double record, double record_length, double field) {
  auto byte = [&](double position) {
    bbs::BytePosition at = bbs::byte_position(position);
    return at.bad || at.beyond || at.offset >= file.size() ? '\0' : file[at.offset];
  };
  double position = bbs::field_position(record, record_length, field);
  std::size_t length = static_cast<std::uint8_t>(byte(position));
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    position = bbs::next_position(position);
    text += byte(position);
  }
  return text;
}

// The only bytes Ruskelby may change: a length byte 2 and a new status, at
// the status field of one of records 1 to N (a differential check, as above).
void check_ruskelby_write(const FakeHost& fake, const Host& host, const std::string& before) {
  std::string after = fake.files.contents(kUsers);
  float mode = bbs::to_single(bbs::numeric_value(bbs::argument_text(host.tail)) - 1);
  double status_at = mode == 0 ? bbs::kStateField : bbs::kMemo2Field;
  bbs::UserFileGeometry geometry = bbs::measure_user_file_geometry(host.conferences->size());
  float count = bbs::count_user_records(before.size(), geometry.record_length);
  const std::string prefix = "      * PRESCAN Status Changed to `";
  std::string log = fake.files.contents(activity_path(host.node_id));
  FUZZ_CHECK(log.size() == prefix.size() + 5 && log.rfind(prefix, 0) == 0);
  FUZZ_CHECK(log.compare(prefix.size() + 2, 3, "'\r\n") == 0);
  std::string status = log.substr(prefix.size(), 2);
  FUZZ_CHECK(status == "AM" || status == "PM" || status == "NO");

  std::string field = "\x02" + status;
  for (double record = 1; record <= count; ++record) {
    std::string expected = before;
    double position = bbs::field_position(record, geometry.record_length, status_at);
    for (char c : field) {
      bbs::BytePosition at = bbs::byte_position(position);
      if (at.bad || at.beyond) break;
      if (expected.size() <= at.offset) expected.resize(at.offset + 1, '\0');
      expected[at.offset] = c;
      position = bbs::next_position(position);
    }
    std::string old = field_text(before, record, geometry.record_length, status_at);
    if (after == expected && status == (old == "AM" ? "PM" : old == "PM" ? "NO" : "AM")) return;
  }
  FUZZ_CHECK(!"the user file changed otherwise than by one step of a status field");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bbs::fuzzing::Input in(data, size);
  std::uint8_t flags = in.byte();
  FakeHost fake;
  Host host = host_from(in, flags, fake);
  put(fake, kConferences, host.conferences);
  put(fake, kUsers, host.users);
  put(fake, kNodesHome, host.nodes_home);
  put(fake, kNodesData, host.nodes_data);

  int status = host.ruskelby ? fake.run(bbs::kRuskelbyTexts, host.tail, bbs::run_ruskelby)
                             : fake.run(bbs::kTarvendoTexts, host.tail, bbs::run_tarvendo);

  FUZZ_CHECK(status >= bbs::kExitNormal && status <= bbs::kExitUnforeseenFailure);
  // A node id that would name a log in another folder stops the run before
  // anything is written, Error.log included, unless the command line stopped
  // it first. The node id's last three characters tell whether it must; the
  // stop line on standard error that it did (a user's name elsewhere on
  // standard error may hold the same words, and on the screen a long line may
  // be cut by the row's end).
  std::string padded = "00" + host.node_id;
  std::string suffix = padded.substr(padded.size() > 3 ? padded.size() - 3 : 0);
  bool log_name_faulty = !(flags & 0x20) && suffix.find_first_of("/\\") != std::string::npos;
  bool log_name_refused = log_name_faulty && fake.terminal.errors.find(
                                                 "a path into another folder") != std::string::npos;
  if (log_name_faulty && status == bbs::kExitForeseenStop) FUZZ_CHECK(log_name_refused);
  FUZZ_CHECK((status == bbs::kExitForeseenStop && !log_name_refused) ==
             fake.files.exists(kErrorLog));
  if (status == bbs::kExitUnforeseenFailure) {
    // Only a node number below one half or an activity log named into a
    // directory that is not there can fail in a host that is otherwise sound.
    const std::string& out = fake.terminal.written;
    bool bad_node = host.ruskelby && out.find("Bad record number") != std::string::npos;
    bool log_path = out.find("Path not found") != std::string::npos &&
                    out.find("at address 0002:") != std::string::npos;
    FUZZ_CHECK(bad_node || log_path);
  }
  check_unchanged(fake, kConferences, host.conferences);
  check_unchanged(fake, kNodesHome, host.nodes_home);
  check_unchanged(fake, kNodesData, host.nodes_data);
  // --help, --version and a dry run end normally too, and write no file.
  bbs::CommandLine words = bbs::read_command_line(host.tail);
  bool answered = words.answer != bbs::OptionAnswer::None || words.dry_run;
  if (host.ruskelby && status == bbs::kExitNormal && !answered) {
    check_ruskelby_write(fake, host, *host.users);
  } else {
    check_unchanged(fake, kUsers, host.users);
  }
  if (!host.ruskelby && status == bbs::kExitNormal && !answered) check_tarvendo_traces(fake, host);
  return 0;
}
