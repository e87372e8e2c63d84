// What both fault sweeps share: the scenarios, a home's files as one value,
// and the invariant that a run must keep however it is disturbed, with the
// one table of the states that are known and documented.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bbs::testing::sweep {

enum class Program { Tarvendo, Ruskelby };

// A home as the programs leave it: every file by its path below the home
// ("Data/AllUsers.dat"), with its bytes.
using Home = std::map<std::string, std::string>;
// What a home holds for a folder.
inline const std::string kFolder = "<a folder>";

struct Scenario {
  const char* name;
  Program program;
  const char* argument;
  const char* host;                 // a host description (host_builder.h)
  Home extra;                       // files placed after the host's own
  std::vector<const char*> absent;  // host files taken away again
  int status;                       // of the undisturbed run
  int caller_record;                // Ruskelby: the record whose status moves
  int status_field;                 // kStateAt or kMemo2At
};

const std::vector<Scenario>& scenarios();

// The scenario's home before the run, placed by the host builder.
Home home_before(const Scenario& scenario);

const char* program_name(Program program);

// How the disturbance acts, for the expectations and the known states.
enum class FaultKind {
  Kill,       // the run ends there without a chance to tidy up
  Terminate,  // a signal the run may handle, then ends
  Error,      // the call fails
  Interrupt,  // the call is interrupted: a sound run tries it again
};

enum class Ending { Exited, Signalled, TimedOut };

struct Outcome {
  Ending ending = Ending::Exited;
  int status = 0;  // exit status, or signal number when signalled
  std::string output;
  std::string errors;
  double seconds = 0;
};

struct Undisturbed {
  Home before;
  Home after;
  Outcome outcome;
};

// The longest a run may take.
constexpr double kLongestRunSeconds = 5.0;

// Whether the undisturbed run did what the scenario wants; empty when so.
std::string check_undisturbed(const Scenario& scenario, const Undisturbed& run);

struct Disturbance {
  FaultKind kind;
  // The run must end exactly as the undisturbed one: an interrupted call
  // that the system lets it try again.
  bool strict = false;
  // The failed call is the write to standard error, which so cannot carry
  // the operator's line.
  bool error_stream = false;
};

// Every way the run broke the invariant, the known states taken out; each
// as one line naming the file or the run and what is wrong.
std::vector<std::string> breaches(const Scenario& scenario, const Undisturbed& undisturbed,
                                  const Home& after, const Outcome& outcome,
                                  const Disturbance& disturbance);

// The sentence of every known state in docs/testing.md or Tarvendo's manual page,
// so that a test can hold the documents to them.
std::vector<std::string> documented_sentences();

}  // namespace bbs::testing::sweep
