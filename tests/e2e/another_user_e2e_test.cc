// The tests' way of running a built program as another user holds where the
// checkout lies in a folder that user cannot enter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "another_user.h"
#include "e2e.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

// Through env, as the tests' wrappers run a program once they are the other
// user (setpriv itself may still reach a program it is handed).
ProgramResult version_as_nobody(const std::string& program) {
  return run_process({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                      "/usr/bin/env", program, "--version"},
                     {"PATH=/usr/bin:/bin"}, ProcessOptions{});
}

TEST(AnotherUser, RunsACopyOfAProgramBuiltInAClosedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run a program as another user";
  if (std::string why = another_user_missing(); !why.empty()) GTEST_SKIP() << why;
  // A checkout of mode 0700, as mktemp -d or root's home gives.
  std::string closed = "/tmp/bbs-closed-XXXXXX";
  ASSERT_NE(mkdtemp(closed.data()), nullptr);
  ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
  const std::string built = closed + "/tarvendo";
  fs::copy_file(TARVENDO_PATH, built);
  {
    ProgramResult direct = version_as_nobody(built);
    EXPECT_EQ(direct.status, 126) << "nobody ran a program in a folder of mode 0700";
    ReachablePrograms programs;
    const std::string copy = programs.of(built);
    struct stat folder {};
    ASSERT_EQ(stat(fs::path(copy).parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0755u);
    ProgramResult run = version_as_nobody(copy);
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("tarvendo ("), std::string::npos) << run.output;
    EXPECT_EQ(&programs.of(built), &programs.of(built)) << "copied again";
  }
  fs::remove_all(closed);
}

}  // namespace
}  // namespace bbs::testing
