/*
 * Runs each scenario in this process against a file system that spoils one call, and gathers a
 * report for each run that broke the invariant. An undisturbed run comes first: its call log sets
 * how many calls there are to spoil, and its result is what the disturbed runs are judged against.
 * Each run starts from a freshly placed home, and the home is read back either at the end or at
 * the moment of the simulated kill. Memory and disk homes sit behind one interface, so the sweep
 * is the same for both.
 */
#include "seam_sweep.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>

#include "failing_file_system.h"
#include "fakes.h"
#include "home_files.h"
#include "ruskelby.h"
#include "tarvendo.h"

namespace bbs::testing::sweep {

namespace {

// `fault` and `error` steer the file system, `kind` tells breaches() what was done to the run, and
// `label` goes into the report. The error is handed out only for SeamFault::Error.
struct Fault {
  const char* label;
  SeamFault fault;
  FsError error;
  FaultKind kind;
};

const Fault kFaults[] = {
    {"killed before it", SeamFault::Kill, FsError::None, FaultKind::Kill},
    {"disk full", SeamFault::Error, FsError::DiskFull, FaultKind::Error},
    {"device error", SeamFault::Error, FsError::DeviceError, FaultKind::Error},
    {"access denied", SeamFault::Error, FsError::AccessDenied, FaultKind::Error},
    {"stopped short", SeamFault::ShortWrite, FsError::None, FaultKind::Error},
};

bool is_write(const std::string& call) {
  // The trailing space keeps the match to the whole operation name. These two are the operations
  // that can stop short.
  return call.rfind("write_at ", 0) == 0 || call.rfind("append ", 0) == 0;
}

class MemoryHome : public SeamHome {
 public:
  FileSystem& files() override { return *files_; }
  std::string home_path() const override { return "BBS\\"; }
  void place(const Home& home) override {
    // A new file system for each placing, so nothing survives from the run before; references from
    // files() taken earlier are then dead.
    files_ = std::make_unique<MemoryFileSystem>();
    files_->add_directory("BBS");
    for (const auto& [name, bytes] : home) {
      if (bytes == kFolder) {
        files_->add_directory("BBS/" + name);
      } else {
        files_->put("BBS/" + name, bytes);
      }
    }
  }
  Home read(const std::set<std::string>& names) override {
    Home home;
    for (const std::string& name : names) {
      // Looks up only the names given, so a file missing from the set goes unseen. Names that no
      // longer exist are left out of the result.
      if (files_->is_directory("BBS/" + name)) {
        home[name] = kFolder;
      } else if (files_->exists("BBS/" + name)) {
        home[name] = files_->contents("BBS/" + name);
      }
    }
    return home;
  }

 private:
  std::unique_ptr<MemoryFileSystem> files_;
};

class DiskHome : public SeamHome {
 public:
  DiskHome() {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // Only the name is chosen here; the folder itself appears with the first place().
    folder_ =
        (std::filesystem::temp_directory_path() / ("bbs-seam-" + std::to_string(stamp))).string();
  }
  ~DiskHome() override { remove_tree(folder_); }
  FileSystem& files() override { return *host_.platform().files; }
  std::string home_path() const override {
    return folder_ + static_cast<char>(std::filesystem::path::preferred_separator);
  }
  void place(const Home& home) override {
    // place_home() only adds files, so leftovers of the last run must go first.
    remove_tree(folder_);
    place_home(folder_, home);
  }
  // Walks the real folder, so it needs no names and also finds files that were never logged.
  Home read(const std::set<std::string>&) override { return read_home(folder_); }

 private:
  HostPlatform host_;
  std::string folder_;
};

std::string with_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// A path the run gave, as a name below the home; empty when it lies outside.
std::string name_in_home(const std::string& path, const std::string& home) {
  std::string name = with_slashes(path);
  std::string start = with_slashes(home);
  // With home "BBS\", the path "BBS\Activity.001" gives "Activity.001", while "Other\x" gives an
  // empty name. Both sides are converted first, so mixed separators still match.
  if (name.rfind(start, 0) != 0) return "";
  return name.substr(start.size());
}

struct SeamRun {
  Outcome outcome;
  Home after;
  std::vector<std::string> calls;
  std::vector<std::string> outside;
};

SeamRun run_once(SeamHome& home, const Scenario& scenario, const Home& before, int fail_at,
                 const Fault& fault) {
  // Must come before home.files() below, since placing a memory home replaces its file system.
  home.place(before);
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) names.insert(name);
  Home at_kill;
  bool killed = false;
  // The kill callback needs the file system, which needs the callback to be built; this pointer
  // closes the circle and is set before the program makes its first call.
  FailingFileSystem* watched = nullptr;
  auto names_so_far = [&] {
    std::set<std::string> all = names;
    // The names placed at the start plus those the run has touched up to now: together, what could
    // exist in the home.
    for (const std::string& path : watched->written())
      if (std::string name = name_in_home(path, home.home_path()); !name.empty()) all.insert(name);
    return all;
  };
  FailingFileSystem files(home.files(), fail_at, fault.fault, fault.error, [&] {
    // Read inside the callback, before the chosen call reaches the inner file system, so the
    // call's own effect is not in the picture.
    at_kill = home.read(names_so_far());
    killed = true;
  });
  watched = &files;
  FakeTerminal terminal;
  FakeClock clock;
  FakeEnvironment environment;
  environment.variables = {{"WCNODEID", "1"}, {"HOMEPATH", home.home_path()}};
  Platform platform{&files, &terminal, &clock, &environment};
  bool tarvendo = scenario.program == Program::Tarvendo;
  int status = run_program(tarvendo ? kTarvendoTexts : kRuskelbyTexts, scenario.argument, platform,
                           tarvendo ? run_tarvendo : run_ruskelby);
  SeamRun run;
  run.calls = files.calls();
  // Taken from the whole run, including what came after a kill moment.
  for (const std::string& path : files.written())
    if (name_in_home(path, home.home_path()).empty()) run.outside.push_back(path);
  // The program really ran on to its end, but a killed run would not have: its status and output
  // are dropped, and the home kept from the callback stands for the result. Status 9 is the number
  // of SIGKILL.
  if (killed) {
    run.outcome.ending = Ending::Signalled;
    run.outcome.status = 9;
    run.after = std::move(at_kill);
  } else {
    run.outcome.status = status;
    run.outcome.output = terminal.written;
    run.outcome.errors = terminal.errors;
    run.after = home.read(names_so_far());
  }
  return run;
}

}  // namespace

std::unique_ptr<SeamHome> memory_home() {
  return std::make_unique<MemoryHome>();
}

std::unique_ptr<SeamHome> disk_home() {
  return std::make_unique<DiskHome>();
}

std::vector<std::string> sweep_through_seam(SeamHome& home, const std::string& label) {
  std::vector<std::string> failures;
  // The kind is only a filler, as run_once() does not read it.
  const Fault none = {"none", SeamFault::None, FsError::None, FaultKind::Error};
  for (const Scenario& scenario : scenarios()) {
    Home before = home_before(scenario);
    // Call number 0 is never reached, so nothing is disturbed.
    SeamRun plain = run_once(home, scenario, before, 0, none);
    Undisturbed undisturbed{before, plain.after, plain.outcome};
    if (std::string wrong = check_undisturbed(scenario, undisturbed); !wrong.empty()) {
      failures.push_back(label + ", " + scenario.name + ": " + wrong);
      // Without a sound undisturbed run there is nothing to compare with, so the scenario's faults
      // are skipped.
      continue;
    }
    // Calls are numbered from 1, as the file system counts them. A run of 40 calls, 10 of them
    // writes, costs 40 × 4 + 10 = 170 disturbed runs.
    for (std::size_t n = 1; n <= plain.calls.size(); ++n) {
      const std::string& call = plain.calls[n - 1];
      for (const Fault& fault : kFaults) {
        // On any other call a short write would change nothing and only repeat the undisturbed
        // run.
        if (fault.fault == SeamFault::ShortWrite && !is_write(call)) continue;
        SeamRun run = run_once(home, scenario, before, static_cast<int>(n), fault);
        std::vector<std::string> found =
            breaches(scenario, undisturbed, run.after, run.outcome, {fault.kind});
        for (const std::string& path : run.outside)
          found.push_back("run: wrote outside the home: " + path);
        if (found.empty()) continue;
        std::ostringstream message;
        message << label << ", " << scenario.name << ", file call " << n << " of "
                << plain.calls.size() << " (" << call << "), " << fault.label << ":";
        for (const std::string& line : found) message << "\n    " << line;
        failures.push_back(message.str());
      }
    }
  }
  return failures;
}

}  // namespace bbs::testing::sweep
