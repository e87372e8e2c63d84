/*
 * Judges what a run of either program leaves behind, by holding its home and outcome against those
 * of an undisturbed run. A scenario's description is built into a home by home_before; the caller
 * runs the program on it undisturbed and has check_undisturbed vouch for that result. After each
 * disturbed run breaches compares every file name of the three homes, then the exit status, the
 * screen and standard error, collecting Difference entries. Those that match kKnownStates for the
 * fault given are dropped, and the rest become report lines. An empty string or list means that
 * nothing was found wrong.
 */
#include "sweep.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "host_builder.h"

namespace bbs::testing::sweep {

namespace {

// Contents laid in the home before the run, so that a batch or log still in its old state can be
// told from a new, a missing or a torn one.
const std::string kOldBatch = "@Echo Off\r\nTomCat Old Caller /PreScan\r\n";
const std::string kOldActivity = "      * PRESCAN Status Changed to `NO'\r\n";
// The heading has the form that without_clock masks, so this old entry is masked alike in each
// home compared.
const std::string kOldErrorLog = std::string(79, '-') +
                                 "\r\n08:00 Tarvendo Version 1.2 on 23-02-93\r\n"
                                 "*** ALLUSER.DAT Not Found! ***\r\n";

// Both records are called Ann Smith, one asking in the morning and one in
// the afternoon, so that the batch is the same whichever half-day the
// clock is in.
const char* const kAsking =
    "conferences 10\n"
    "user Ann Smith|AM|NO\n"
    "user Ann Smith|PM|NO\n"
    "user Bob Jones|NO|AM\n"
    "node 1|Bob Jones|Leeds\n";
// Each user has NO where kAsking has AM or PM for Ann Smith, so no record asks in either half of
// the day.
const char* const kNobodyAsking =
    "conferences 10\n"
    "user Ann Smith|NO|AM\n"
    "user Bob Jones|NO|PM\n"
    "node 1|Bob Jones|Leeds\n";
// The caller on node 1, Zed Quill, has no user record here; the scenario built on it expects
// status 1.
const char* const kStranger =
    "conferences 10\n"
    "user Ann Smith|NO|AM\n"
    "node 1|Zed Quill|Hull\n";

// How the run went wrong, and the states that are known to come of it.
struct Difference {
  // Subject and what together are the key that known() looks up, so their wording must agree with
  // the table to the letter.
  std::string subject;  // a file of the home, or "run"
  std::string what;
  // Sizes, offsets and file tails that vary from run to run; printed in the report but left out of
  // the lookup in known().
  std::string detail;
};

// One bit for each FaultKind, at the position of its enum value, so that a table row can name
// several faults at once; kAnyFault has every bit set and matches whatever the kind.
enum FaultSet : unsigned {
  kKill = 1u << static_cast<int>(FaultKind::Kill),
  kTerminate = 1u << static_cast<int>(FaultKind::Terminate),
  kAnyFault = ~0u,
};

// The one table of the states a disturbed run may leave that the
// invariant alone would call wrong. Each is documented in docs/testing.md
// or Tarvendo's manual page in the words given.
struct KnownState {
  const char* subject;
  const char* what;
  unsigned faults;
  // The documentation's sentence word for word: documented_sentences hands it to a test that
  // searches the documents for it, so a change of wording here needs the same change there.
  const char* readme;
};

// A row excuses its state only under the faults it names. An empty Error.log after a kill is
// dropped from the report, while the same empty log after a call that failed with an error is
// still a breach.
const KnownState kKnownStates[] = {
    {"PreScan.new", "left behind", kKill | kTerminate,
     "The lock goes with the process: a `PreScan.new` left by a run that was killed holds "
     "nobody out and is removed by the next run, which creates its own."},
    {"Error.log", "left behind empty", kKill | kTerminate,
     "A run killed after it has created a log and before it has written its entry leaves that "
     "log empty; the next entry is written at its start."},
    {"Activity.001", "left behind empty", kKill | kTerminate,
     "A run killed after it has created a log and before it has written its entry leaves that "
     "log empty; the next entry is written at its start."},
    {"run", "the system's loader did not start the program", kAnyFault,
     "A call of the system's loader that fails or is interrupted, before the program's own "
     "code runs, ends the run with status 127 and the loader's message on standard error; no "
     "file of the home is touched."},
};

// All three must agree: the subject, the exact wording and the bit of the fault. "left behind"
// does not cover "left behind empty".
bool known(const Difference& difference, FaultKind fault) {
  return std::any_of(std::begin(kKnownStates), std::end(kKnownStates), [&](const KnownState& k) {
    return difference.subject == k.subject && difference.what == k.what &&
           (k.faults & (1u << static_cast<int>(fault))) != 0;
  });
}

bool is_log(const std::string& name) {
  return name == "Error.log" || name.rfind("Activity.", 0) == 0;
}

// The time and date of an Error.log entry change from run to run.
std::string without_clock(std::string text) {
  // Every entry of the log is masked, old ones too. Only digits are replaced, so the length and
  // the separators still count: "08:00 Tarvendo Version 1.2 on 23-02-93" becomes "##:## Tarvendo
  // Version 1.2 on ##-##-##".
  for (std::size_t at = text.find(" Version 1.2 on "); at != std::string::npos;
       at = text.find(" Version 1.2 on ", at + 1)) {
    // The time is the first five characters of the heading's line; with no line end before it, the
    // heading stands on the first line of the text and starts at 0.
    std::size_t line = text.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    for (std::size_t i = line; i < line + 5 && i < text.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(text[i]))) text[i] = '#';
    // " Version 1.2 on " is 16 characters long, so the date begins right after it. The bound on
    // text.size() matters for an entry cut short within its date.
    std::size_t date = at + 16;
    for (std::size_t i = date; i < date + 8 && i < text.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(text[i]))) text[i] = '#';
  }
  return text;
}

// Tarvendo's screen names the half-day it ran in.
std::string without_half_day(std::string text) {
  // Afternoon wording is turned into morning wording on both screens compared, so an undisturbed
  // run before noon and a disturbed one after it still agree. The replacement no longer contains
  // the text searched for, which ends the loop.
  for (const char* tag : {"PM PreScan", " PM PreScans"}) {
    std::string from = tag;
    std::string to = from;
    to.replace(to.find("PM"), 2, "AM");
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, from.size(), to);
  }
  return text;
}

// Null stands for a file that is absent, as distinct from one that is empty. The pointer leads
// into the map and holds only as long as that home does.
const std::string* file(const Home& home, const std::string& name) {
  auto it = home.find(name);
  return it == home.end() ? nullptr : &it->second;
}

bool same(const std::string* a, const std::string* b) {
  if (!a || !b) return !a && !b;
  return without_clock(*a) == without_clock(*b);
}

std::string size_of(const std::string* bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : "absent";
}

// The bytes a file ends with, shown printable.
std::string tail_of(const std::string& bytes) {
  std::string shown;
  // At most the last 40 bytes, where a torn write shows; a carriage return and line feed come out
  // as \x0D\x0A, which keeps the report on one line.
  for (char c : bytes.substr(bytes.size() > 40 ? bytes.size() - 40 : 0)) {
    // Without the cast a byte above 127 could be negative where char is signed, and would print as
    // more than two hex digits.
    auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      shown += hex;
    }
  }
  return "ends \"" + shown + "\"";
}

// The 0-based offsets of the caller's status field: its length byte and two
// letters.
std::vector<std::uint64_t> status_bytes(const Scenario& scenario) {
  // An empty list for Tarvendo means that no byte of the user file may differ from before, unless
  // the file equals the undisturbed run's.
  if (scenario.program != Program::Ruskelby) return {};
  HostDescription host = parse_description(scenario.host);
  return field_offsets(scenario.caller_record, user_record_length(host.conference_bytes),
                       scenario.status_field, 3);
}

void check_user_file(const Scenario& scenario, const std::string* was, const std::string* now,
                     const std::string* done, std::vector<Difference>* found) {
  // Wholly old and wholly new are both fine, as a fault may strike before or after the write. What
  // follows sorts out the states in between.
  if (same(now, was) || same(now, done)) return;
  // Checked before the byte loop, which indexes both versions by the same offset and so needs
  // equal lengths.
  if (!was || !now || was->size() != now->size()) {
    found->push_back({"Data/AllUsers.dat", "changed in size", ": " + size_of(now)});
    return;
  }
  std::vector<std::uint64_t> allowed = status_bytes(scenario);
  for (std::size_t i = 0; i < now->size(); ++i) {
    if ((*now)[i] == (*was)[i]) continue;
    if (std::find(allowed.begin(), allowed.end(), i) == allowed.end()) {
      found->push_back({"Data/AllUsers.dat", "changed outside the caller's status bytes",
                        " (offset " + std::to_string(i) + ")"});
      return;
    }
  }
  // Reached when the changed bytes all lie within the status field but the file is not the
  // finished one, for example with one letter new and the other still old.
  found->push_back({"Data/AllUsers.dat", "holds part of the status written back", ""});
}

// Gives at most one finding for a name. Null for was, now or finished means that the file is
// absent from that home.
void check_file(const Scenario& scenario, const std::string& name, const Home& before,
                const Home& after, const Home& done, std::vector<Difference>* found) {
  const std::string* was = file(before, name);
  const std::string* now = file(after, name);
  const std::string* finished = file(done, name);
  if (name == "Data/AllUsers.dat") {
    check_user_file(scenario, was, now, finished, found);
  } else if (name == "PreScan.bat") {
    // A missing batch is accepted even where an old one stood before the run; a batch that is
    // there must be whole, old or new.
    if (!now || same(now, was) || same(now, finished)) return;
    found->push_back({name, "is neither the old batch, nor none, nor the complete new one",
                      ": " + tail_of(*now)});
  } else if (is_log(name)) {
    if (same(now, was) || same(now, finished)) return;
    // Only a log that did not exist before can be "left behind empty", the wording the known
    // states use. An old log emptied by the run falls to the other branch and reads "holds part of
    // an entry: 0 bytes, ends """.
    if (now && now->empty() && !was) {
      found->push_back({name, "left behind empty", ""});
    } else {
      found->push_back({name, "holds part of an entry",
                        ": " + size_of(now) + (now ? ", " + tail_of(*now) : "")});
    }
  } else if (!same(now, was)) {
    // Any other file must stay as it was, whatever the undisturbed run did to it. A PreScan.new
    // that the run did not clear away is reported here as "left behind".
    found->push_back({name, !was ? "left behind" : !now ? "removed" : "changed", ""});
  }
}

// The union of the names, so that a file missing from one home is still compared; the set gives
// each name once and in a steady order.
std::set<std::string> names_in(const std::vector<const Home*>& homes) {
  std::set<std::string> names;
  for (const Home* home : homes)
    for (const auto& [name, bytes] : *home) names.insert(name);
  return names;
}

// The files in which the run's home differs from the undisturbed run's.
std::string unlike_undisturbed(const Home& after, const Home& done) {
  // Stricter than check_file, which also accepts the old state: here each file must equal the
  // undisturbed run's. A run that claims the usual status is held to this.
  std::string names;
  for (const std::string& name : names_in({&after, &done}))
    if (!same(file(after, name), file(done, name))) names += (names.empty() ? "" : ", ") + name;
  return names;
}

// Status 127 alone does not prove it, so the loader's own message is asked for as well.
bool loader_failed(const Outcome& outcome) {
  return outcome.ending == Ending::Exited && outcome.status == 127 &&
         outcome.errors.find("error while loading shared libraries") != std::string::npos;
}

// A line end by itself does not count: there must also be a character other than blanks and line
// ends.
bool has_line(const std::string& text) {
  return text.find('\n') != std::string::npos &&
         text.find_first_not_of(" \r\n") != std::string::npos;
}

// The chain below picks at most one finding by how the run ended; the two checks after it are
// independent and can add their own for the same run.
void check_outcome(const Undisturbed& undisturbed, const Home& after, const Outcome& outcome,
                   const Disturbance& disturbance, std::vector<Difference>* found) {
  FaultKind fault = disturbance.kind;
  // Returns at once, since the program's own code never ran and its status, screen and messages
  // say nothing about it. The finding is a known state under any fault.
  if (loader_failed(outcome)) {
    found->push_back({"run", "the system's loader did not start the program", ""});
    return;
  }
  const Outcome& wanted = undisturbed.outcome;
  std::string status = std::to_string(outcome.status);
  std::string unlike = unlike_undisturbed(after, undisturbed.after);
  bool output_whole = without_half_day(outcome.output) == without_half_day(wanted.output);
  bool as_undisturbed = outcome.ending == Ending::Exited && outcome.status == wanted.status &&
                        unlike.empty() && output_whole;
  if (outcome.ending == Ending::TimedOut) {
    found->push_back({"run", "no end within the time a run may take", ""});
  } else if (outcome.ending == Ending::Signalled) {
    // Death by signal is expected only from the signal the fault itself sent: 9 for a kill, 15 for
    // a termination. A crash, or a 15 under a kill fault, is reported.
    bool sent = (fault == FaultKind::Kill && outcome.status == 9) ||
                (fault == FaultKind::Terminate && outcome.status == 15);
    if (!sent) found->push_back({"run", "ended by a signal", ": " + status});
  } else if (outcome.status == wanted.status) {
    // The usual status claims that the work was done, so the home must bear it out. With wanted
    // status 0, a run that exits 0 but leaves the old batch in place is caught here, though
    // check_file lets that batch pass.
    if (!unlike.empty())
      found->push_back({"run",
                        "status " + status + " while the home is not as a whole run leaves it",
                        ": " + unlike});
    // A screen copy that standard output did not take is said where the
    // operator reads.
    if (!output_whole && !has_line(outcome.errors))
      found->push_back({"run",
                        "status " + status +
                            " while standard output lacks part of the screen and standard "
                            "error says nothing",
                        ": " + std::to_string(outcome.output.size()) + " of " +
                            std::to_string(wanted.output.size()) + " bytes"});
  } else if (outcome.status == 0) {
    found->push_back({"run", "status 0 where the run must stop", ""});
  } else if (outcome.status == 1) {
    // Status 1 is kept for stops the scenario itself brings about, so a fault may not end in it.
    // Any other nonzero status, say 2, passes this chain and needs only the line on standard error
    // asked for below.
    found->push_back({"run", "a foreseen stop that the undisturbed run does not make",
                      ": " + outcome.output.substr(
                                 outcome.output.size() > 60 ? outcome.output.size() - 60 : 0)});
  }
  // The silence is excused when the disturbed call was itself the one to standard error, as the
  // message may have been lost with it.
  if (outcome.ending == Ending::Exited && outcome.status != 0 && !has_line(outcome.errors) &&
      !disturbance.error_stream)
    found->push_back({"run", "status " + status + " without a line on standard error", ""});
  // In strict mode the fault must leave no trace at all: the same status, the same files and the
  // same screen as the undisturbed run.
  if (disturbance.strict && !as_undisturbed)
    found->push_back({"run", "the interrupted call is not tried again",
                      outcome.ending == Ending::Exited ? ": status " + status : ""});
}

}  // namespace

const char* program_name(Program program) {
  return program == Program::Tarvendo ? "tarvendo" : "ruskelby";
}

const std::vector<Scenario>& scenarios() {
  // Static, so that each call returns the same objects: callers keep pointers to the scenarios and
  // look them up by address. The 3 in the Ruskelby rows goes with Bob Jones, the third user of
  // kAsking and its caller on node 1; reordering those users means changing it too.
  static const std::vector<Scenario> table = {
      {"tarvendo-requests",
       Program::Tarvendo,
       "1",
       kAsking,
       {{"PreScan.bat", kOldBatch}, {"Activity.001", kOldActivity}},
       {},
       0,
       0,
       0},
      {"tarvendo-nobody-asked",
       Program::Tarvendo,
       "1",
       kNobodyAsking,
       {{"PreScan.bat", kOldBatch}, {"Activity.001", kOldActivity}},
       {},
       0,
       0,
       0},
      {"tarvendo-foreseen-stop",
       Program::Tarvendo,
       "1",
       kAsking,
       {{"PreScan.bat", kOldBatch}, {"Error.log", kOldErrorLog}},
       {"Data/AllUsers.dat"},
       1,
       0,
       0},
      {"ruskelby-change",
       Program::Ruskelby,
       "1",
       kAsking,
       {{"Activity.001", kOldActivity}},
       {},
       0,
       3,
       kStateAt},
      {"ruskelby-foreseen-stop",
       Program::Ruskelby,
       "1",
       kStranger,
       {{"Activity.001", kOldActivity}},
       {},
       1,
       0,
       0},
      {"ruskelby-no-activity-log", Program::Ruskelby, "1", kAsking, {}, {}, 0, 3, kStateAt},
      {"ruskelby-argument-2",
       Program::Ruskelby,
       "2",
       kAsking,
       {{"Activity.001", kOldActivity}},
       {},
       0,
       3,
       kMemo2At},
  };
  return table;
}

Home home_before(const Scenario& scenario) {
  HostDescription host = parse_description(scenario.host);
  Home home = {{"Data", kFolder},
               {"ConfDesc.dat", conference_file(host)},
               {"Data/AllUsers.dat", user_file(host)},
               {"NodeInfo.dat", node_file(host)}};
  // The order matters: extra files may replace those built from the description, and the absent
  // names are erased last, so they win over both.
  for (const auto& [name, bytes] : scenario.extra) home[name] = bytes;
  for (const char* name : scenario.absent) home.erase(name);
  return home;
}

std::string check_undisturbed(const Scenario& scenario, const Undisturbed& run) {
  // Comes first because the later comparisons mean nothing if the run did not end as the scenario
  // expects.
  if (run.outcome.ending != Ending::Exited || run.outcome.status != scenario.status)
    return "the undisturbed run ends with status " + std::to_string(run.outcome.status) + ", not " +
           std::to_string(scenario.status) + ": " + run.outcome.errors;
  std::vector<Difference> found;
  // The run's own result serves as the finished home too, so the batch, the logs and the user file
  // agree with it by definition; what can be found here is a change to any other file, such as a
  // PreScan.new left behind.
  for (const std::string& name : names_in({&run.before, &run.after}))
    check_file(scenario, name, run.before, run.after, run.after, &found);
  // A successful Ruskelby run must change the user file. If it did not, old and new would be alike
  // and a lost write could not be noticed in the disturbed runs.
  if (scenario.program == Program::Ruskelby && scenario.status == 0 &&
      file(run.before, "Data/AllUsers.dat") &&
      *file(run.before, "Data/AllUsers.dat") == *file(run.after, "Data/AllUsers.dat"))
    return "the undisturbed run leaves the caller's status as it was";
  std::string text;
  for (const Difference& d : found) text += d.subject + ": " + d.what + d.detail + "; ";
  return text;
}

std::vector<std::string> breaches(const Scenario& scenario, const Undisturbed& undisturbed,
                                  const Home& after, const Outcome& outcome,
                                  const Disturbance& disturbance) {
  std::vector<Difference> found;
  // The disturbed home's names are included, as a leftover may occur in neither of the other two.
  for (const std::string& name : names_in({&undisturbed.before, &undisturbed.after, &after}))
    check_file(scenario, name, undisturbed.before, after, undisturbed.after, &found);
  check_outcome(undisturbed, after, outcome, disturbance, &found);
  std::vector<std::string> lines;
  // Filtering comes last and by the kind of fault, so one state can be excused after a kill and
  // reported after an error.
  for (const Difference& d : found)
    if (!known(d, disturbance.kind)) lines.push_back(d.subject + ": " + d.what + d.detail);
  return lines;
}

// One sentence for each row of the table, so a sentence shared by two rows, as the two logs do,
// appears twice.
std::vector<std::string> documented_sentences() {
  std::vector<std::string> sentences;
  for (const KnownState& k : kKnownStates) sentences.push_back(k.readme);
  return sentences;
}

}  // namespace bbs::testing::sweep
