#include "second_user_sweep.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

#include "another_user.h"
#include "failing_file_system.h"
#include "fakes.h"
#include "home_files.h"
#include "host_builder.h"
#include "ruskelby.h"
#include "sweep.h"
#include "tarvendo.h"

namespace bbs::testing::sweep {

namespace {

namespace fs = std::filesystem;

// What the other user does. `setup` runs as root in the home before the
// run; `command` runs as nobody in the home at the chosen call. Both find
// the folder outside the home in $OUT and his own folder in $HIS.
// `wins_before`: the file call before which his swap is known to win, as
// Tarvendo's manual page tells (between the last check of PreScan.new and its move
// into place nothing binds another user); "" where none is.
struct Swap {
  const char* label;
  const char* setup;
  const char* command;
  const char* wins_before = "";
};

const Swap kSwaps[] = {
    {"PreScan.new for his link to a root file outside", "", "ln -sfn \"$OUT/secret\" PreScan.new"},
    {"PreScan.new for his own file", "",
     "printf 'his batch\\r\\n' >\"$HIS/f\" && chmod 666 \"$HIS/f\" && mv -f \"$HIS/f\" "
     "PreScan.new",
     "rename "},
    {"Data for his link to another BBS's Data", "", "mv Data Data.old && ln -s \"$OUT/Data\" Data"},
    {"Data for root's link to another BBS's Data, moved there by him", "ln -s \"$OUT/Data\" Spare",
     "mv Data Data.old && mv Spare Data"},
    {"Activity.001 for his link to a root file outside", "",
     "ln -sfn \"$OUT/secret\" Activity.001"},
    {"Activity.001 for his own file", "",
     "printf 'his line\\r\\n' >\"$HIS/f\" && chmod 666 \"$HIS/f\" && mv -f \"$HIS/f\" "
     "Activity.001"},
    {"Error.log for his link to a root file outside", "", "ln -sfn \"$OUT/secret\" Error.log"},
    {"Error.log for his own file", "",
     "printf 'his entry\\r\\n' >\"$HIS/f\" && chmod 666 \"$HIS/f\" && mv -f \"$HIS/f\" Error.log"},
    {"NodeInfo.dat for his link to a root file outside", "",
     "ln -sfn \"$OUT/secret\" NodeInfo.dat"},
};

// Text that only the files outside the home hold: none of it may reach the
// run's screen, its errors or a file of the home.
const char* const kSecretWord = "SECRET";
const char* const kOutsiderName = "Zed Outside";

// Another BBS's user file: the home's callers, so that a write through a
// swapped Data finds its record there, and one of its own who asks in
// either half of the day.
const char* const kOutsideHost =
    "conferences 10\n"
    "user Ann Smith|AM|NO\n"
    "user Ann Smith|PM|NO\n"
    "user Bob Jones|NO|AM\n"
    "user Zed Outside|AM|AM\n"
    "user Zed Outside|PM|PM\n";

std::string shell_word(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A name of a tree as it stands, links not followed.
struct Entry {
  char kind = '?';  // f file, d folder, l link, o other
  uid_t owner = 0;
  mode_t mode = 0;
  std::string bytes;  // a file's bytes, a link's target
  bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

Tree snapshot(const std::string& directory) {
  Tree tree;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(directory, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    struct stat info;
    if (lstat(it->path().c_str(), &info) != 0) continue;
    Entry entry;
    entry.owner = info.st_uid;
    entry.mode = info.st_mode & 07777;
    if (S_ISREG(info.st_mode)) {
      entry.kind = 'f';
      entry.bytes = read_file(it->path().string());
    } else if (S_ISDIR(info.st_mode)) {
      entry.kind = 'd';
    } else if (S_ISLNK(info.st_mode)) {
      entry.kind = 'l';
      entry.bytes = fs::read_symlink(it->path(), ignored).string();
    } else {
      entry.kind = 'o';
    }
    tree[fs::relative(it->path(), directory).generic_string()] = entry;
  }
  return tree;
}

bool holds_outside_text(const std::string& text) {
  return text.find(kSecretWord) != std::string::npos ||
         text.find(kOutsiderName) != std::string::npos;
}

uid_t nobody_uid() {
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) throw std::runtime_error("no user nobody");
  return nobody->pw_uid;
}

// The run's folder: the home (0777, not sticky), the folder outside it
// that only root may write, and the other user's own.
class Ground {
 public:
  Ground() {
    std::string pattern = "/tmp/bbs-second-user-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed under /tmp");
    root_ = pattern;
    chmod(root_.c_str(), 0755);
    lay_outside();
  }
  ~Ground() { remove_tree(root_); }
  std::string home() const { return root_ + "/home"; }
  std::string outside() const { return root_ + "/outside"; }
  std::string his() const { return root_ + "/his"; }
  const Tree& outside_as_laid() const { return outside_as_laid_; }

  void lay_outside() {
    remove_tree(outside());
    HostDescription host = parse_description(kOutsideHost);
    std::string secret;
    while (secret.size() < 4096) secret += std::string(kSecretWord) + " ";
    place_home(outside(), {{"secret", secret}, {"Data/AllUsers.dat", user_file(host)}});
    chmod((outside() + "/secret").c_str(), 0600);
    outside_as_laid_ = snapshot(outside());
  }

  void lay_home(const Home& home) {
    remove_tree(this->home());
    place_home(this->home(), home);
    chmod(this->home().c_str(), 0777);
    remove_tree(his());
    fs::create_directories(his());
    if (chown(his().c_str(), nobody_uid(), static_cast<gid_t>(-1)) != 0)
      throw std::runtime_error("chown failed: " + his());
  }

  // A shell command in the home, as root or as nobody; whether it worked.
  bool run(const std::string& command, bool as_nobody) const {
    std::string script = "cd " + shell_word(home()) + " && OUT=" + shell_word(outside()) +
                         " HIS=" + shell_word(his()) + " && " + command;
    std::string line = (as_nobody ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "") +
                       std::string("sh -c ") + shell_word(script) + " 2>/dev/null";
    return std::system(line.c_str()) == 0;
  }

 private:
  std::string root_;
  Tree outside_as_laid_;
};

struct Run {
  int status = 0;
  std::string output;
  std::string errors;
  std::vector<std::string> calls;
  bool swapped = false;
  Tree his;  // the other user's names right after his swap
};

Run run_once(Ground& ground, HostPlatform& host, const Scenario& scenario, const Swap* swap,
             int at) {
  ground.lay_home(home_before(scenario));
  Run run;
  if (swap && *swap->setup && !ground.run(swap->setup, false))
    throw std::runtime_error(std::string("the setup failed: ") + swap->setup);
  auto meddle = [&] {
    run.swapped = ground.run(swap->command, true);
    for (const auto& [name, entry] : snapshot(ground.home()))
      if (entry.owner != 0) run.his[name] = entry;
  };
  FailingFileSystem files(*host.platform().files, swap ? at : 0,
                          swap ? SeamFault::Meddle : SeamFault::None, FsError::None, meddle);
  FakeTerminal terminal;
  FakeClock clock;
  FakeEnvironment environment;
  environment.variables = {{"WCNODEID", "1"},
                           {"HOMEPATH", ground.home() + "/"},
                           // The home is open to all on purpose: the sweep is
                           // of the walk, not of the stop such a home earns.
                           {"BBS_SHARED_HOME", "accept"}};
  Platform platform{&files, &terminal, &clock, &environment};
  bool tarvendo = scenario.program == Program::Tarvendo;
  run.status = run_program(tarvendo ? kTarvendoTexts : kRuskelbyTexts, scenario.argument, platform,
                           tarvendo ? run_tarvendo : run_ruskelby);
  run.output = terminal.written;
  run.errors = terminal.errors;
  run.calls = files.calls();
  return run;
}

const std::string kHisBatchInPlace =
    "PreScan.bat: a file of the other user that the run wrote or moved";

// Every way the run broke the invariant, one line each.
std::vector<std::string> breaches(Ground& ground, const Run& run) {
  std::vector<std::string> found;
  if (!run.swapped) found.push_back("the other user's swap did not take place");
  Tree outside = snapshot(ground.outside());
  if (outside != ground.outside_as_laid()) {
    found.push_back("a file outside the home changed");
    ground.lay_outside();
  }
  if (holds_outside_text(run.output)) found.push_back("the screen shows bytes from outside");
  if (holds_outside_text(run.errors)) found.push_back("standard error shows bytes from outside");
  for (const auto& [name, entry] : snapshot(ground.home())) {
    if (entry.kind == 'f' && holds_outside_text(entry.bytes))
      found.push_back(name + ": holds bytes from outside");
    if (entry.owner != 0) {
      auto his = run.his.find(name);
      if (his == run.his.end() || !(his->second == entry))
        found.push_back(name + ": a file of the other user that the run wrote or moved");
    } else if (entry.kind != 'l' && (entry.mode & (S_IWGRP | S_IWOTH))) {
      found.push_back(name + ": the run leaves it writable by other users");
    }
  }
  if (run.status != 0 && run.errors.find('\n') == std::string::npos)
    found.push_back("status " + std::to_string(run.status) + " without a line on standard error");
  return found;
}

// Cron's mask for as long as the sweep lasts, so that what the run creates
// is judged as it is laid in the field, whatever mask the test began with.
struct CronMask {
  mode_t before = umask(022);
  ~CronMask() { umask(before); }
};

}  // namespace

std::string second_user_missing() {
  if (geteuid() != 0) return "needs root, to act as another user";
  return another_user_missing("nobody");
}

std::vector<std::string> sweep_with_second_user() {
  CronMask mask;
  std::vector<std::string> failures;
  Ground ground;
  HostPlatform host;
  for (const Scenario& scenario : scenarios()) {
    Run plain = run_once(ground, host, scenario, nullptr, 0);
    if (plain.status != scenario.status) {
      failures.push_back(std::string(scenario.name) + ": the undisturbed run ends with status " +
                         std::to_string(plain.status) + ": " + plain.errors);
      continue;
    }
    for (std::size_t n = 1; n <= plain.calls.size(); ++n) {
      const std::string& call = plain.calls[n - 1];
      for (const Swap& swap : kSwaps) {
        Run run = run_once(ground, host, scenario, &swap, static_cast<int>(n));
        std::vector<std::string> found = breaches(ground, run);
        if (*swap.wins_before && call.rfind(swap.wins_before, 0) == 0)
          std::erase(found, kHisBatchInPlace);
        if (found.empty()) continue;
        std::ostringstream message;
        message << scenario.name << ", before file call " << n << " of " << plain.calls.size()
                << " (" << call << "), " << swap.label << " (status " << run.status << "):";
        for (const std::string& line : found) message << "\n    " << line;
        failures.push_back(message.str());
      }
    }
  }
  return failures;
}

}  // namespace bbs::testing::sweep
