// The stop and the warning for a home that others may swap files in, on the
// memory file system's swappable folders.
#include "home_trust.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "stops.h"

namespace bbs {
namespace {

using testing::FakeHost;

// Each test marks folders as swappable on a fake host, runs the check or the warning, and compares
// the outcome with what reached the terminal. The helper turns the thrown RunEnded into a status,
// so a stop and a run that goes on can be compared alike. Host state lasts through a test, so
// repeated checks add to the same output.
class HomeTrust : public ::testing::Test {
 protected:
  HomeTrust() : console(host.terminal), context(testing::context_for(host, console)) {}
  // The status the check ends the run with; -1 when it goes on.
  int check() {
    try {
      require_safe_batch_folder(context);
    } catch (const RunEnded& ended) {
      reason = ended.reason;
      return ended.status;
    }
    return -1;
  }
  // The order of these members matters: console is built on host.terminal and context on both, and
  // members are initialised as declared.
  FakeHost host;
  StreamConsole console;
  RunContext context;
  std::string reason;
};

TEST_F(HomeTrust, ASafeHomeGoesOnWithoutAWord) {
  host.files.make_swappable("BBS/Data");  // not on the batch file's way
  EXPECT_EQ(check(), -1);
  EXPECT_EQ(host.terminal.written, "");
  EXPECT_EQ(host.terminal.errors, "");
}

TEST_F(HomeTrust, ASwappableFolderOnTheWayStopsTheBatchNamingItAndBothRemedies) {
  // The home itself, and the current directory above it.
  for (std::string folder : {"BBS", "."}) {
    // A new host for each folder keeps the first folder's mark and output out of the second pass.
    FakeHost fresh;
    fresh.files.put("BBS/PreScan.bat", "old");
    // The file system is given the current directory as an empty name, while the message calls it
    // ".".
    fresh.files.make_swappable(folder == "." ? "" : folder);
    StreamConsole screen(fresh.terminal);
    RunContext run = testing::context_for(fresh, screen);
    int status = -1;
    std::string why;
    try {
      require_safe_batch_folder(run);
    } catch (const RunEnded& ended) {
      status = ended.status;
      why = ended.reason;
    }
    EXPECT_EQ(status, kExitForeseenStop) << folder;
    EXPECT_EQ(why, folder +
                       " is writable by all users and not sticky, so another user may put his own "
                       "file in place of one this run writes: set its sticky bit (chmod +t " +
                       folder + ") or remove the write bit (chmod go-w " + folder +
                       "); PreScan.bat is not written (BBS_SHARED_HOME=accept writes it all the "
                       "same)")
        << folder;
    EXPECT_NE(fresh.terminal.written.find("not sticky"), std::string::npos) << folder;
    // The exact list also shows that the stop leaves no extra file beside the old batch file.
    EXPECT_EQ(fresh.files.names_in("BBS"), (std::vector<std::string>{"Data", "PreScan.bat"}));
    EXPECT_EQ(fresh.files.contents("BBS/PreScan.bat"), "old");
  }
}

TEST_F(HomeTrust, OnlyTheExactWordAcceptsAndThenTheRunWarnsEveryTime) {
  host.files.make_swappable("BBS", "writable by its group and not sticky");
  // Another word, another case and a trailing blank: the value is neither trimmed nor case-folded
  // before it is compared.
  for (const char* word : {"yes", "ACCEPT", "accept "}) {
    host.environment.variables["BBS_SHARED_HOME"] = word;
    EXPECT_EQ(check(), kExitForeseenStop) << word;
  }
  host.environment.variables["BBS_SHARED_HOME"] = "accept";
  // The three stops above wrote here. The errors are not cleared, so the exact comparison below
  // also shows that those stops wrote none.
  host.terminal.written.clear();
  for (int run = 0; run < 2; ++run) EXPECT_EQ(check(), -1);
  std::string warning =
      "tarvendo: warning: BBS is writable by its group and not sticky, so another user may put "
      "his own file in place of one this run writes: set its sticky bit (chmod +t BBS) or remove "
      "the write bit (chmod go-w BBS) (going on, as BBS_SHARED_HOME=accept says)\n";
  EXPECT_EQ(host.terminal.errors, warning + warning);
  EXPECT_EQ(host.terminal.written, "");
}

TEST_F(HomeTrust, TheWarningOfARunThatGoesOnNamesTheFolderInTheHome) {
  host.files.make_swappable("BBS/Data");
  warn_of_swappable_folders(context, {context.data_path});
  EXPECT_NE(host.terminal.errors.find("tarvendo: warning: BBS/Data is writable by all users"),
            std::string::npos)
      << host.terminal.errors;
  EXPECT_EQ(host.terminal.written, "");
}

}  // namespace
}  // namespace bbs
