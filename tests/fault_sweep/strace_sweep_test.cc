// The fault sweep of the built programs: every system call of every
// scenario's run, one at a time, has the run killed before it, sent SIGTERM
// at it, or fails with ENOSPC, EIO or EINTR (strace's fault injection), and
// after each run the home must hold what the invariant allows.
//
// strace counts `when=` for each call's name apart, so call N of the run
// is reached as the k-th call of its name; the injected name is traced too,
// as strace changes only the calls it traces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sweep.h"
#include "traced_run.h"

namespace bbs::testing::sweep {
namespace {

struct Fault {
  const char* label;
  const char* injection;  // strace's inject= action
  FaultKind kind;
  bool fails_call;  // the call returns an error instead of being made
};

const Fault kFaults[] = {
    {"kill -9 before it", "signal=KILL", FaultKind::Kill, false},
    {"SIGTERM at it", "signal=TERM", FaultKind::Terminate, false},
    {"ENOSPC", "error=ENOSPC", FaultKind::Error, true},
    {"EIO", "error=EIO", FaultKind::Error, true},
    {"EINTR", "error=EINTR", FaultKind::Interrupt, true},
};

// Memory and thread wake-ups fail with none of these errors, and the C
// library counts on it (brk reports a failure by the old break, not by an
// error code); an error put there would only test the library.
bool fails_with_io_errors(const std::string& name) {
  static const char* const kNever[] = {"brk",    "mmap",    "munmap", "mprotect",
                                       "mremap", "madvise", "futex"};
  return std::find(std::begin(kNever), std::end(kNever), name) == std::end(kNever);
}

// The calls the system may really end with EINTR, after which a sound run
// tries again and ends as if nothing had happened.
bool interruptible(const std::string& name) {
  static const char* const kCalls[] = {
      "open",       "openat", "creat",     "read",   "pread64",  "write",      "pwrite64",
      "fcntl",      "flock",  "ftruncate", "rename", "renameat", "renameat2",  "unlink",
      "unlinkat",   "close",  "stat",      "lstat",  "fstat",    "newfstatat", "statx",
      "getdents64", "fsync",  "fdatasync", "lseek"};
  return std::find(std::begin(kCalls), std::end(kCalls), name) != std::end(kCalls);
}

// Runs per core in about a minute; past it the calls are sampled.
constexpr std::size_t kRunsPerCoreMinute = 1500;
constexpr unsigned kSampleSeed = 26;

std::string program_path(Program program) {
  return program == Program::Tarvendo ? TARVENDO_PATH : RUSKELBY_PATH;
}

// A count from the environment; 0 when unset or no positive number.
unsigned count_in(const char* variable) {
  const char* text = std::getenv(variable);
  return text && std::atoi(text) > 0 ? static_cast<unsigned>(std::atoi(text)) : 0;
}

// BBS_SWEEP_JOBS when the operator gives it. Under ctest, the test's share
// of the processors (BBS_TEST_JOBS, its PROCESSORS), lowered to a smaller
// CTEST_PARALLEL_LEVEL as every nested job count is (support/nested-jobs),
// so that the sweep does not crowd out the tests beside it. By hand, every
// core.
unsigned workers() {
  if (unsigned jobs = count_in("BBS_SWEEP_JOBS")) return jobs;
  if (unsigned jobs = count_in("BBS_TEST_JOBS")) {
    unsigned level = count_in("CTEST_PARALLEL_LEVEL");
    return level > 0 ? std::min(jobs, level) : jobs;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

class Workspace {
 public:
  Workspace() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bbs-sweep-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~Workspace() { remove_tree(path_); }
  // Every run's directory has the same depth, so that each finds its home
  // in as many calls as the undisturbed one.
  std::string run_directory(std::size_t run) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%08zu", run);
    return path_ + name;
  }

 private:
  std::string path_;
};

// A run of the scenario with the fault injected at the call, or none.
struct Disturbed {
  Outcome outcome;
  Home after;
  std::vector<std::string> outside;
};

Disturbed run_once(const Scenario& scenario, const Home& before, const std::string& directory,
                   std::vector<std::string> strace_options) {
  place_home(directory + "/home", before);
  TracedRun run{program_path(scenario.program), scenario.argument, directory,
                std::move(strace_options)};
  Disturbed result;
  result.outcome = run_traced(run);
  result.after = read_home(directory + "/home");
  result.outside = written_outside(read_file(directory + "/trace"), directory + "/home/");
  remove_tree(directory);
  return result;
}

std::vector<Call> calls_of(const std::string& directory) {
  return calls_in_trace(read_file(directory + "/trace"));
}

struct Job {
  const Scenario* scenario;
  std::size_t call;
  const Fault* fault;
};

struct Prepared {
  std::string directory;  // of the undisturbed run
  Home before;
  Undisturbed undisturbed;
  std::vector<Call> calls;
};

bool same_calls(const std::vector<Call>& a, const std::vector<Call>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](const Call& x, const Call& y) { return x.name == y.name; });
}

// How many calls a run makes before it first names its home.
std::size_t before_the_home(const std::vector<Call>& calls, const std::string& directory) {
  std::string home = directory + "/home";
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].text.find(home) != std::string::npos) return i;
  return calls.size();
}

// The call as the report shows it, the run's own directory left out.
std::string shown_call(const Call& call, const std::string& directory) {
  std::string text = call.text;
  for (std::size_t at = text.find(directory); at != std::string::npos; at = text.find(directory))
    text.replace(at, directory.size(), "RUN");
  return text.size() > 110 ? text.substr(0, 110) + "..." : text;
}

// Runs the scenario undisturbed, twice, to learn its calls; "" when the
// runs did what the scenario wants and made the same calls.
std::string prepare(const Scenario& scenario, const Workspace& space, std::size_t* next_run,
                    Prepared* p) {
  p->before = home_before(scenario);
  p->undisturbed.before = p->before;
  std::vector<Call> first;
  for (int round = 0; round < 2; ++round) {
    p->directory = space.run_directory((*next_run)++);
    place_home(p->directory + "/home", p->before);
    p->undisturbed.outcome =
        run_traced({program_path(scenario.program), scenario.argument, p->directory, {}});
    p->undisturbed.after = read_home(p->directory + "/home");
    p->calls = calls_of(p->directory);
    remove_tree(p->directory);
    if (round == 0) first = p->calls;
  }
  if (std::string wrong = check_undisturbed(scenario, p->undisturbed); !wrong.empty()) return wrong;
  // A run makes well over a hundred calls; far fewer means the trace was
  // not read.
  if (p->calls.size() < 50) return "the trace lists too few calls";
  if (!same_calls(first, p->calls))
    return "two undisturbed runs make different calls (" + std::to_string(first.size()) + " and " +
           std::to_string(p->calls.size()) + ")";
  return "";
}

// One run with the job's fault; the failure's report, or "" when the run
// kept the invariant.
std::string sweep_one(const Job& job, const Prepared& p, const std::string& directory) {
  const Call& call = p.calls[job.call];
  std::vector<std::string> options = {"-e", "trace=%file," + call.name, "-e",
                                      "inject=" + call.name + ":" + job.fault->injection +
                                          ":when=" + std::to_string(call.occurrence)};
  // Stopped only at the calls it traces, the run goes faster; strace then
  // sends no signal, so only the errors go this way.
  if (job.fault->fails_call) options.insert(options.begin(), "--seccomp-bpf");
  Disturbed run = run_once(*job.scenario, p.before, directory, options);
  Disturbance disturbance{job.fault->kind,
                          job.fault->kind == FaultKind::Interrupt && interruptible(call.name),
                          job.fault->fails_call && call.text.rfind(call.name + "(2,", 0) == 0};
  std::vector<std::string> found =
      breaches(*job.scenario, p.undisturbed, run.after, run.outcome, disturbance);
  for (const std::string& path : run.outside)
    found.push_back("run: wrote outside the home: " + path);
  if (found.empty()) return "";
  std::ostringstream message;
  message << job.scenario->name << ", call " << job.call + 1 << " of " << p.calls.size() << " ("
          << shown_call(call, p.directory) << "), " << job.fault->label << ":";
  for (const std::string& line : found) message << "\n    " << line;
  return message.str();
}

// Every job on a pool of workers; the reports of the failed ones, sorted.
std::vector<std::string> sweep_all(const std::vector<Job>& jobs,
                                   const std::map<const Scenario*, Prepared>& prepared,
                                   const Workspace& space, std::size_t first_run,
                                   unsigned threads) {
  std::mutex lock;
  std::vector<std::string> failures;
  std::atomic<std::size_t> taken{0};
  auto work = [&] {
    for (std::size_t i = taken++; i < jobs.size(); i = taken++) {
      std::string failure =
          sweep_one(jobs[i], prepared.at(jobs[i].scenario), space.run_directory(first_run + i));
      if (failure.empty()) continue;
      std::lock_guard<std::mutex> held(lock);
      failures.push_back(failure);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  std::sort(failures.begin(), failures.end());
  return failures;
}

TEST(FaultSweep, EveryCallKilledInterruptedOrFailedLeavesTheHomeAsAllowed) {
  if (BBS_SANITIZED)
    GTEST_SKIP() << "the sanitizers' runtime makes calls of its own, which would be swept in "
                    "place of the program's; the normal build runs the sweep";
  if (access("/usr/bin/strace", X_OK) != 0) {
    if (std::getenv("CI")) FAIL() << "strace is not installed (Debian package: strace)";
    GTEST_SKIP() << "strace is not installed (Debian package: strace)";
  }
  auto started = std::chrono::steady_clock::now();
  Workspace space;
  std::size_t next_run = 0;
  std::map<const Scenario*, Prepared> prepared;
  std::map<Program, std::vector<Call>> before_home;
  std::size_t swept_once = 0;
  std::vector<Job> jobs;
  for (const Scenario& scenario : scenarios()) {
    Prepared& p = prepared[&scenario];
    ASSERT_EQ(prepare(scenario, space, &next_run, &p), "") << scenario.name;
    // Until a run first names its home it cannot tell the scenarios of its
    // program apart: those calls are swept in the first scenario only.
    std::size_t from = 0;
    std::vector<Call>& common = before_home[scenario.program];
    std::size_t own = before_the_home(p.calls, p.directory);
    if (common.empty()) {
      common.assign(p.calls.begin(), p.calls.begin() + own);
    } else if (same_calls(common, {p.calls.begin(), p.calls.begin() + own})) {
      from = own;
      swept_once += own;
    }
    for (std::size_t call = from; call < p.calls.size(); ++call)
      for (const Fault& fault : kFaults)
        if (!fault.fails_call || fails_with_io_errors(p.calls[call].name))
          jobs.push_back({&scenario, call, &fault});
  }

  unsigned threads = workers();
  std::size_t all_jobs = jobs.size();
  std::size_t budget = kRunsPerCoreMinute * std::max(2u, threads);
  std::string sampled;
  if (!std::getenv("BBS_SWEEP_ALL") && jobs.size() > budget) {
    std::mt19937 random(kSampleSeed);
    std::shuffle(jobs.begin(), jobs.end(), random);
    jobs.resize(budget);
    sampled =
        " (sampled with seed " + std::to_string(kSampleSeed) + "; BBS_SWEEP_ALL=1 runs them all)";
  }
  std::vector<std::string> failures = sweep_all(jobs, prepared, space, next_run, threads);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;

  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "fault sweep: " << jobs.size() << " of " << all_jobs << " runs" << sampled << " in "
            << static_cast<int>(seconds) << " s on " << threads << " workers; " << failures.size()
            << " broke the invariant\n"
            << "  the " << swept_once
            << " calls that later scenarios make before they name their home, as the first "
               "scenario of their program does, are swept in that one\n";
  for (const Scenario& scenario : scenarios())
    std::cout << "  " << scenario.name << ": " << prepared[&scenario].calls.size() << " calls\n";
}

// The sweep's worker count by the environment it is run in; each variable
// is given back as it was.
TEST(FaultSweep, TakesAsManyWorkersAsItsJobCountAllows) {
  struct Case {
    const char* sweep_jobs;  // nullptr: unset
    const char* test_jobs;
    const char* parallel_level;
    unsigned workers;  // 0: every core
  };
  const Case cases[] = {
      {nullptr, "4", nullptr, 4}, {nullptr, "4", "2", 2},     {nullptr, "4", "6", 4},
      {"3", "4", "2", 3},         {nullptr, "x", nullptr, 0}, {nullptr, "0", nullptr, 0},
      {nullptr, nullptr, "2", 0}, {nullptr, "4", "x", 4},
  };
  const char* const names[] = {"BBS_SWEEP_JOBS", "BBS_TEST_JOBS", "CTEST_PARALLEL_LEVEL"};
  std::vector<std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
  }
  auto put = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const Case& c : cases) {
    put(names[0], c.sweep_jobs);
    put(names[1], c.test_jobs);
    put(names[2], c.parallel_level);
    unsigned expected =
        c.workers > 0 ? c.workers : std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(workers(), expected)
        << (c.sweep_jobs ? c.sweep_jobs : "-") << " " << (c.test_jobs ? c.test_jobs : "-") << " "
        << (c.parallel_level ? c.parallel_level : "-");
  }
  for (std::size_t i = 0; i < saved.size(); ++i)
    put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

// Blanks and line ends run together into single blanks, so that a sentence
// is found however the document wraps it.
std::string joined_words(const std::string& text) {
  std::string words;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n';
    if (blank && (words.empty() || words.back() == ' ')) continue;
    words += blank ? ' ' : c;
  }
  return words;
}

// A manual page's source as its reader sees the words: a font request gives
// its words (the quotes that group them go), any other request goes, and so
// do the font escapes; \- is a minus sign.
std::string page_words(const std::string& source) {
  std::string words;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".")) {
      std::size_t end = line.find(' ');
      std::string request = line.substr(1, end == std::string::npos ? end : end - 1);
      bool font = request == "B" || request == "I" || request == "BR" || request == "BI" ||
                  request == "IR" || request == "RB" || request == "IB" || request == "RI";
      if (!font || end == std::string::npos) continue;
      line = line.substr(end + 1);
      std::erase(line, '"');
    }
    for (std::size_t at = line.find("\\f"); at != std::string::npos; at = line.find("\\f", at))
      line.erase(at, 3);
    for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at))
      line.erase(at, 1);
    words += line + "\n";
  }
  return words;
}

// The known states stand in docs/testing.md, or in Tarvendo's manual page
// where they are the operator's (a killed run's PreScan.new), in the words
// the sweep gives them; the page has no code spans, so the sentence's
// backquotes are left out there.
TEST(FaultSweep, EveryKnownStateIsDocumented) {
  std::string testing_doc = joined_words(read_file(TESTING_DOC_PATH));
  std::string page = joined_words(page_words(read_file(TARVENDO_PAGE_PATH)));
  for (const std::string& sentence : documented_sentences()) {
    std::string plain = sentence;
    std::erase(plain, '`');
    EXPECT_TRUE(testing_doc.find(sentence) != std::string::npos ||
                page.find(plain) != std::string::npos)
        << "not in docs/testing.md nor docs/man/tarvendo.1.in: " << sentence;
  }
}

}  // namespace
}  // namespace bbs::testing::sweep
