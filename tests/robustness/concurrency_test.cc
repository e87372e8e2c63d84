// Several nodes at once: Ruskelby runs for the callers of four nodes and for
// a caller without a user record, and repeated Tarvendo runs, all against one
// user file whose other records another program keeps rewriting meanwhile.
// The host locks nothing, so what must hold is that every run ends normally
// (the stranger's in the foreseen stop), the file keeps its size and no byte
// but the callers' status fields differs from what the other program wrote.
// Two Ruskelby runs for one caller at once each count their step, and one
// that finds the record held past its wait stops.
// Then the shared text files: eight nodes stopping at once into one
// Error.log, runs appending to one activity log at once, and two Tarvendo
// runs in one home, where the second is refused while the first writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "host_builder.h"
#include "host_files.h"
#include "program_run.h"
#include "temp_home.h"

namespace bbs::testing {
namespace {

constexpr int kUsers = 60;
constexpr int kNodes = 4;
// The callers' records lie past records that keep changing, so each scan
// reads through them.
constexpr int kFirstCaller = 40;
constexpr int kRunsPerLane = 40;
constexpr int kTarvendoNode = 9;
// A node whose caller has no user record: each run there ends in the
// foreseen stop and adds an entry to Error.log.
constexpr int kStrangerNode = 5;
constexpr float kRecordLength = 880;  // ten conferences

std::string caller_name(int node) {
  return "Caller of node " + std::to_string(node);
}

HostDescription busy_host() {
  HostDescription host;
  host.conference_bytes = 1500;
  for (int r = 1; r <= kUsers; ++r) {
    bool caller = r >= kFirstCaller && r < kFirstCaller + kNodes;
    if (caller) {
      host.users.push_back({caller_name(r - kFirstCaller + 1), "NO", "PM"});
    } else {
      host.users.push_back({"Other " + std::to_string(r), r % 2 ? "AM" : "PM", "NO"});
    }
  }
  for (int n = 1; n <= kNodes; ++n) host.nodes.push_back({n, caller_name(n), "Leeds"});
  host.nodes.push_back({kStrangerNode, "Stranger", "Nowhere"});
  return host;
}

bool is_caller_record(int record) {
  return record >= kFirstCaller && record < kFirstCaller + kNodes;
}

std::uint64_t field_offset(int record, int field_at) {
  return field_offsets(record, kRecordLength, field_at, 1)[0];
}

// The other program: rewrites the names and both status fields of records
// that belong to no caller, each field in one write, and keeps the bytes it
// wrote so that the file's last state is known.
class OtherProgram {
 public:
  OtherProgram(const std::string& path, std::string* expected)
      : fd_(open(path.c_str(), O_RDWR)), expected_(expected) {}
  ~OtherProgram() {
    if (fd_ >= 0) close(fd_);
  }
  bool opened() const { return fd_ >= 0; }

  void run(const std::atomic<bool>& stop) {
    std::mt19937 random(7);
    static const char* const kStatuses[] = {"AM", "PM", "NO", "am", "AM ", ""};
    while (!stop) {
      int record = 1 + static_cast<int>(random() % kUsers);
      if (is_caller_record(record)) continue;
      // Never a caller's name, even read half old and half new.
      std::string name = "Other " + std::to_string(random() % 100000);
      put(field_offset(record, kUserNameAt), name);
      put(field_offset(record, kStateAt), kStatuses[random() % 6]);
      put(field_offset(record, kMemo2At), kStatuses[random() % 6]);
      ++writes;
    }
  }
  int writes = 0;

 private:
  void put(std::uint64_t offset, const std::string& text) {
    std::string field = static_cast<char>(text.size()) + text;
    ASSERT_EQ(pwrite(fd_, field.data(), field.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(field.size()));
    expected_->replace(offset, field.size(), field);
  }
  int fd_;
  std::string* expected_;
};

struct Lane {
  int expected_status = 0;
  std::vector<ProgramResult> results;
};

void run_lane(const std::string& program, const std::string& node, const std::string& home,
              Lane* lane) {
  RunOptions options;
  options.environment = {{"WCNODEID", node}, {"HOMEPATH", home}};
  for (int i = 0; i < kRunsPerLane; ++i)
    lane->results.push_back(run_built_program(program, {"1"}, options));
}

std::string after_steps(std::string status, int steps) {
  for (int i = 0; i < steps; ++i) status = status == "AM" ? "PM" : status == "PM" ? "NO" : "AM";
  return status;
}

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(ConcurrentNodes, RunsOnSeveralNodesTouchOnlyTheirCallersStatus) {
  TempHome home;
  home.build(busy_host());
  const std::string users_path = home.path() + "/Data/AllUsers.dat";
  std::string expected = home.read("Data/AllUsers.dat");
  const std::size_t size = expected.size();

  OtherProgram other(users_path, &expected);
  ASSERT_TRUE(other.opened());
  std::atomic<bool> stop{false};
  std::thread churn([&] { other.run(stop); });

  std::vector<Lane> lanes(kNodes + 2);
  std::vector<std::thread> runs;
  for (int n = 1; n <= kNodes; ++n)
    runs.emplace_back(run_lane, RUSKELBY_PATH, std::to_string(n), home.homepath(), &lanes[n - 1]);
  runs.emplace_back(run_lane, TARVENDO_PATH, std::to_string(kTarvendoNode), home.homepath(),
                    &lanes[kNodes]);
  lanes[kNodes + 1].expected_status = 1;
  runs.emplace_back(run_lane, RUSKELBY_PATH, std::to_string(kStrangerNode), home.homepath(),
                    &lanes[kNodes + 1]);
  for (std::thread& t : runs) t.join();
  stop = true;
  churn.join();

  for (const Lane& lane : lanes) {
    ASSERT_EQ(lane.results.size(), static_cast<std::size_t>(kRunsPerLane));
    for (const ProgramResult& result : lane.results) {
      EXPECT_EQ(result.status, lane.expected_status) << result.output;
      EXPECT_EQ(result.output.find(" in module "), std::string::npos) << result.output;
    }
  }
  EXPECT_GT(other.writes, 0);
  // One entry of three lines per stop on the stranger's node, none else.
  std::string errors = home.read("Error.log");
  EXPECT_EQ(count_of(errors, "\r\n"), 3 * kRunsPerLane);
  EXPECT_EQ(count_of(errors, "\r\n*** Can't Find Current Callers Record!! ***\r\n"), kRunsPerLane);
  EXPECT_FALSE(home.exists("Activity.005"));

  std::string actual = home.read("Data/AllUsers.dat");
  ASSERT_EQ(actual.size(), size);
  const std::string status = "\x02" + after_steps("NO", kRunsPerLane);
  for (int n = 1; n <= kNodes; ++n) {
    std::uint64_t at = field_offset(kFirstCaller + n - 1, kStateAt);
    EXPECT_EQ(actual.substr(at, 3), status) << "node " << n;
    expected.replace(at, 3, status);
    std::string log = home.read("Activity.00" + std::to_string(n));
    EXPECT_EQ(count_of(log, "\r\n"), kRunsPerLane) << log;
  }
  for (std::size_t i = 0; i < size; ++i)
    ASSERT_EQ(actual[i], expected[i]) << "byte at 0-based offset " << i;
}

// Lets every thread go at the same moment.
class StartingLine {
 public:
  explicit StartingLine(int runners) : waiting_(runners) {}
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ == 0) go_.notify_all();
    go_.wait(lock, [&] { return waiting_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable go_;
  int waiting_;
};

// Runs the program once on each node at the same moment, `rounds` times.
std::vector<ProgramResult> run_at_once(const std::string& program, const std::string& home,
                                       const std::vector<std::string>& nodes, int rounds,
                                       const std::function<void()>& before_round) {
  std::vector<ProgramResult> results;
  for (int round = 0; round < rounds; ++round) {
    before_round();
    StartingLine line(static_cast<int>(nodes.size()));
    std::vector<ProgramResult> round_results(nodes.size());
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      runs.emplace_back([&, i] {
        RunOptions options;
        options.fake_time = "";
        options.environment = {{"WCNODEID", nodes[i]}, {"HOMEPATH", home}};
        line.wait();
        round_results[i] = run_built_program(program, {"1"}, options);
      });
    }
    for (std::thread& t : runs) t.join();
    results.insert(results.end(), round_results.begin(), round_results.end());
  }
  return results;
}

constexpr int kRounds = 25;

// Each round starts without an Error.log, so all eight find none and
// create it at once.
TEST(ConcurrentStops, EightNodesStoppingAtOnceLoseNoEntry) {
  TempHome home;
  home.build(busy_host());
  std::vector<std::string> strangers;
  for (int n = 0; n < 8; ++n) strangers.push_back(std::to_string(kStrangerNode));
  int entries = 0;
  std::vector<ProgramResult> results =
      run_at_once(RUSKELBY_PATH, home.homepath(), strangers, kRounds, [&] {
        if (home.exists("Error.log")) entries += count_of(home.read("Error.log"), "\r\n*** ");
        if (home.exists("Error.log")) home.remove("Error.log");
      });
  entries += count_of(home.read("Error.log"), "\r\n*** ");
  for (const ProgramResult& result : results) EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_EQ(entries, 8 * kRounds);
  const std::string entry_end = "\r\n*** Can't Find Current Callers Record!! ***\r\n";
  // The last round's file holds whole entries only.
  std::string errors = home.read("Error.log");
  EXPECT_EQ(count_of(errors, std::string(79, '-') + "\r\n"), 8);
  EXPECT_EQ(count_of(errors, entry_end), 8);
  EXPECT_EQ(count_of(errors, "\r\n"), 3 * 8);
}

TEST(ConcurrentAppends, RunsOnOneNodeAtOnceEachAddTheirLine) {
  TempHome home;
  home.build(busy_host());
  std::vector<std::string> same_node(8, "1");
  std::vector<ProgramResult> results =
      run_at_once(RUSKELBY_PATH, home.homepath(), same_node, kRounds, [] {});
  for (const ProgramResult& result : results) EXPECT_EQ(result.status, 0) << result.output;
  std::string log = home.read("Activity.001");
  EXPECT_EQ(count_of(log, "\r\n"), 8 * kRounds);
  EXPECT_EQ(count_of(log, "      * PRESCAN Status Changed to `"), 8 * kRounds);
}

constexpr const char* kStrace = "/usr/bin/strace";

// Tarvendo held up for a second just before it moves its batch file into
// place, so that a second run surely starts while it still holds the file.
ProgramResult slow_tarvendo(const std::string& home, const std::string& time) {
  // The leak check of a sanitized build cannot run under a tracer.
  std::vector<std::string> environment = {"WCNODEID=1", "HOMEPATH=" + home, "TZ=UTC",
                                          "ASAN_OPTIONS=detect_leaks=0"};
  for (const std::string& variable : fixed_clock_variables(time)) environment.push_back(variable);
  return run_process(
      {kStrace, "-f", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2", "-e",
       "inject=rename,renameat,renameat2:delay_enter=1000000", TARVENDO_PATH, "1"},
      environment, {});
}

bool exists_at(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(TwoBatchRuns, TheSecondIsRefusedWhileTheFirstWritesAndTheyNeverMix) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not there (Debian: strace)";
  struct Case {
    const char* second;
    const char* argument;  // in the morning the @MEMO2@ field holds no request
  };
  for (const Case& c : {Case{"with requests", "1"}, Case{"without requests", "2"}}) {
    TempHome home;
    home.build(busy_host());
    std::string expected = "@Echo Off\r\n";
    for (int r = 1; r <= kUsers; ++r) {
      if (r % 2 && !(r >= kFirstCaller && r < kFirstCaller + kNodes))
        expected += "TomCat Other " + std::to_string(r) + " /PreScan\r\n";
    }
    ProgramResult first;
    std::thread writer([&] { first = slow_tarvendo(home.homepath(), "1993-02-24 09:15:00"); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The first has begun its batch file, under either name.
    while (!exists_at(home.path() + "/PreScan.new") && !exists_at(home.path() + "/PreScan.bat") &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    RunOptions options;
    // Told not to wait for the first, which a wait of any length would see
    // through to its end (FirstContact has the run that waits it out).
    options.environment = {
        {"WCNODEID", "2"}, {"HOMEPATH", home.homepath()}, {"BBS_LOCK_WAIT", "0"}};
    ProgramResult second = run_built_program(TARVENDO_PATH, {c.argument}, options);
    writer.join();

    EXPECT_EQ(second.status, 3) << c.second << ": " << second.output;
    EXPECT_NE(second.output.find("\r\nPermission denied in module TARVENDO at address 0007:0003"),
              std::string::npos)
        << c.second << ": " << second.output;
    EXPECT_EQ(first.status, 0) << c.second << ": " << first.output;
    EXPECT_EQ(home.read("PreScan.bat"), expected) << c.second;
    EXPECT_FALSE(home.exists("PreScan.new")) << c.second;
    EXPECT_FALSE(home.exists("Activity.002")) << c.second;
  }
}

// Ruskelby for node 1's caller, its write-back held up by `delay` (strace)
// so that a second run surely reads while the first has not written yet.
ProgramResult ruskelby_at(const std::string& home, int write_delay_us) {
  std::vector<std::string> environment = {"WCNODEID=1", "HOMEPATH=" + home,
                                          "ASAN_OPTIONS=detect_leaks=0"};
  if (write_delay_us == 0) return run_process({RUSKELBY_PATH, "1"}, environment, {});
  std::string inject = "inject=pwrite64:delay_enter=" + std::to_string(write_delay_us);
  return run_process(
      {kStrace, "-f", "-o", "/dev/null", "-e", "trace=pwrite64", "-e", inject, RUSKELBY_PATH, "1"},
      environment, {});
}

void put_status(const std::string& path, int record, const std::string& status) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::string field = static_cast<char>(status.size()) + status;
  ASSERT_EQ(
      pwrite(fd, field.data(), field.size(), static_cast<off_t>(field_offset(record, kStateAt))),
      static_cast<ssize_t>(field.size()));
  close(fd);
}

// Two runs for the same caller at once, round after round: the status has
// moved two steps, AM to NO, and the log holds both changes, each once.
TEST(OneCallerOnTwoNodes, BothStepsCount) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not there (Debian: strace)";
  TempHome home;
  home.build(busy_host());
  std::string users = home.path() + "/Data/AllUsers.dat";
  struct Case {
    int write_delay_us;
    int rounds;
  };
  for (const Case& c : {Case{300000, 6}, Case{0, 30}}) {
    for (int round = 0; round < c.rounds; ++round) {
      put_status(users, kFirstCaller, "AM");
      home.remove("Activity.001");
      ProgramResult first;
      ProgramResult second;
      std::thread one([&] { first = ruskelby_at(home.homepath(), c.write_delay_us); });
      std::thread two([&] { second = ruskelby_at(home.homepath(), c.write_delay_us); });
      one.join();
      two.join();
      ASSERT_EQ(first.status, 0) << c.write_delay_us << " " << round << first.errors;
      ASSERT_EQ(second.status, 0) << c.write_delay_us << " " << round << second.errors;
      std::string record =
          home.read("Data/AllUsers.dat").substr(field_offset(kFirstCaller, kStateAt), 3);
      ASSERT_EQ(record, "\x02NO") << "delay " << c.write_delay_us << ", round " << round;
      std::string log = home.read("Activity.001");
      EXPECT_EQ(count_of(log, "Changed to `PM'"), 1) << round << log;
      EXPECT_EQ(count_of(log, "Changed to `NO'"), 1) << round << log;
    }
  }
}

// A record that another run holds past the wait: the fatal report and a
// line naming the file and the wait; nothing written, nothing logged.
TEST(OneCallerOnTwoNodes, ARecordHeldPastTheWaitStopsTheRun) {
  TempHome home;
  home.build(busy_host());
  std::string users = home.path() + "/Data/AllUsers.dat";
  std::string before = home.read("Data/AllUsers.dat");
  int fd = open(users.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(field_offset(kFirstCaller, kStateAt)) + 1;
  range.l_len = 2;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &range), 0);
  auto started = std::chrono::steady_clock::now();
  ProgramResult held = ruskelby_at(home.homepath(), 0);
  auto waited = std::chrono::steady_clock::now() - started;
  close(fd);
  EXPECT_EQ(held.status, 3) << held.output << held.errors;
  EXPECT_NE(held.output.find("Permission denied in module RUSKELBY at address 0004:000A"),
            std::string::npos)
      << held.output;
  EXPECT_EQ(held.errors, "ruskelby: Permission denied: " + users +
                             ": another run held these bytes all through the 5 seconds waited "
                             "(holding the bytes against other runs; 0004:000A)\n");
  EXPECT_GE(waited, std::chrono::seconds(5));
  EXPECT_LT(waited, std::chrono::seconds(9));
  EXPECT_TRUE(home.read("Data/AllUsers.dat") == before) << "the user file changed";
  EXPECT_FALSE(home.exists("Activity.001"));
}

}  // namespace
}  // namespace bbs::testing
