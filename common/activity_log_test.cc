/*
 * Checks the log path for node ids shorter than, equal to and longer than the three-character
 * suffix, including one that is not a number.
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
  for (const Case& c : {Case{"1", "BBS\\Activity.001"}, Case{"3", "BBS\\Activity.003"},
                        Case{"7", "BBS\\Activity.007"}, Case{"12", "BBS\\Activity.012"},
                        Case{"123", "BBS\\Activity.123"}, Case{"1234", "BBS\\Activity.234"},
                        Case{"01", "BBS\\Activity.001"}, Case{"A", "BBS\\Activity.00A"}}) {
    // One context serves every case, since the path is built anew from node_id on each call.
    context.node_id = c.node_id;
    EXPECT_EQ(activity_log_path(context), c.path) << c.node_id;
  }
}

}  // namespace
}  // namespace bbs
