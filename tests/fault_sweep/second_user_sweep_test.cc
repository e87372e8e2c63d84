// The sweep with a second user, on this machine's own file system.
#include "second_user_sweep.h"

#include <gtest/gtest.h>

namespace bbs::testing::sweep {
namespace {

TEST(SecondUserSweep, NameSwappedAtEveryFileCallReachesNothingOutsideTheHome) {
  if (std::string missing = second_user_missing(); !missing.empty()) GTEST_SKIP() << missing;
  for (const std::string& failure : sweep_with_second_user()) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace bbs::testing::sweep
