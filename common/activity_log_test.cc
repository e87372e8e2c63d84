/*
 * Checks the log's path and the operator's warning against tables of node ids. Each case puts its
 * id into one shared context over a fake host and calls a single function, and no log is opened,
 * so nothing needs resetting between cases. The id is added to a failure's message to show which
 * row broke.
 */
#include "activity_log.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace bbs {
namespace {

TEST(ActivityLogPath, TheLastThreeCharactersOfTheNodeIdAfter00) {
  testing::FakeHost host;
  StreamConsole console(host.terminal);
  RunContext context = testing::context_for(host, console);
  struct Case {
    const char* node_id;
    const char* path;
  };
  // The suffix is cut from the right, so 1234 shares its log with node 234, and 01 with node 1. A
  // letter is padded just as a digit is.
  for (const Case& c : {Case{"1", "BBS\\Activity.001"}, Case{"3", "BBS\\Activity.003"},
                        Case{"7", "BBS\\Activity.007"}, Case{"12", "BBS\\Activity.012"},
                        Case{"123", "BBS\\Activity.123"}, Case{"1234", "BBS\\Activity.234"},
                        Case{"01", "BBS\\Activity.001"}, Case{"A", "BBS\\Activity.00A"}}) {
    context.node_id = c.node_id;
    EXPECT_EQ(activity_log_path(context), c.path) << c.node_id;
  }
}

// Tarvendo's warning for an id that names no node in three digits: the log
// it writes all the same is named, so the operator finds it.
TEST(ActivityLogPath, AnIdThatIsNoNodeNumberIsNotedWithTheLogItWrites) {
  testing::FakeHost host;
  StreamConsole console(host.terminal);
  RunContext context = testing::context_for(host, console);
  struct Case {
    const char* node_id;
    const char* log;  // in the note; empty for no note
  };
  // Leading zeros do not count, so 00000999 passes while 1000 does not. " 2" is padded to "00 2"
  // and cut to "0 2"; 1.5 already fills the three places and loses both zeros.
  for (const Case& c : {Case{"1", ""}, Case{"12", ""}, Case{"999", ""}, Case{"012", ""},
                        Case{"0012", ""}, Case{"00000999", ""}, Case{"1000", "BBS\\Activity.000"},
                        Case{"abc", "BBS\\Activity.abc"}, Case{"-1", "BBS\\Activity.0-1"},
                        Case{"99999", "BBS\\Activity.999"}, Case{" 2", "BBS\\Activity.0 2"},
                        Case{"0", "BBS\\Activity.000"}, Case{"000", "BBS\\Activity.000"},
                        Case{"1.5", "BBS\\Activity.1.5"}, Case{"2 ", "BBS\\Activity.02 "}}) {
    context.node_id = c.node_id;
    // The whole text is compared, so a change to the warning's wording must be made here too.
    std::string expected = *c.log == '\0' ? ""
                                          : "warning: WCNODEID \"" + std::string(c.node_id) +
                                                "\" is not a node number from 1 to 999; the "
                                                "activity log written is " +
                                                c.log;
    EXPECT_EQ(unusual_node_id_note(context), expected) << c.node_id;
  }
}

}  // namespace
}  // namespace bbs
