// The fault sweep through the platform seam, on the memory file system and
// on this machine's own (the Windows one when built for Windows and run
// under Wine).
#include "seam_sweep.h"

#include <gtest/gtest.h>

namespace bbs::testing::sweep {
namespace {

void expect_no_breach(const std::vector<std::string>& failures) {
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

TEST(SeamSweep, EveryFileCallOfTheMemoryFileSystemFailedInTurn) {
  expect_no_breach(sweep_through_seam(*memory_home(), "memory"));
}

TEST(SeamSweep, EveryFileCallOfThisMachinesFileSystemFailedInTurn) {
  expect_no_breach(sweep_through_seam(*disk_home(), "host"));
}

}  // namespace
}  // namespace bbs::testing::sweep
