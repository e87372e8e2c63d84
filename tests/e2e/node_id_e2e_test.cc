// The built programs with a WCNODEID that names no node: one that would
// put a path separator in the activity log's name stops both programs
// before any file is touched; one that is no node number from 1 to 999
// (abc, -1, 99999, " 2") has Tarvendo name the log it writes all the same.
#include <filesystem>

#include "e2e.h"

namespace bbs::testing {
namespace {

const char* const kHost =
    "conferences 10\n"
    "user Ann Smith|AM|\n"
    "user Dot|PM|\n"
    "node 1|Dot|Leeds\n";
const std::string kBatch = "@Echo Off\r\nTomCat Ann Smith /PreScan\r\n";
const std::string kRunRecord = "      * PreScanned TomCat Packets Requested by 1 Callers\r\n";

ProgramResult run_as_node(const std::string& program, const TempHome& home,
                          const std::string& node) {
  RunOptions options;
  options.environment = {{"WCNODEID", node}, {"HOMEPATH", home.homepath()}};
  return run_built_program(program, {"1"}, options);
}

std::vector<std::string> names_in(const TempHome& home) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
    names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A folder of that name stands in the home, so the log would have gone
// into it.
TEST(NodeIdE2e, ASeparatorInTheLogNameStopsBothProgramsBeforeAnyFile) {
  for (const char* node : {"x/y", "x\\y"}) {
    for (const char* program : {TARVENDO_PATH, RUSKELBY_PATH}) {
      TempHome home;
      home.build(parse_description(kHost));
      home.make_directory("Activity.x");
      home.write("PreScan.bat", "old batch");
      std::vector<std::string> before = names_in(home);
      std::string users = home.read("Data/AllUsers.dat");
      ProgramResult run = run_as_node(program, home, node);
      EXPECT_EQ(run.status, 1) << node << " " << program << run.errors;
      EXPECT_NE(run.errors.find("WCNODEID \"" + std::string(node) +
                                "\" would name the activity log \"Activity." + node +
                                "\", a path into another folder"),
                std::string::npos)
          << node << " " << program << run.errors;
      EXPECT_EQ(names_in(home), before) << node << " " << program;
      EXPECT_EQ(home.read("PreScan.bat"), "old batch") << node;
      EXPECT_TRUE(home.read("Data/AllUsers.dat") == users) << node << " " << program;
    }
  }
}

TEST(NodeIdE2e, TarvendoNamesTheLogOfAnIdThatIsNoNodeNumberAndGoesOn) {
  struct Case {
    const char* node;
    const char* log;
  };
  for (const Case& c : {Case{"abc", "Activity.abc"}, Case{"-1", "Activity.0-1"},
                        Case{"99999", "Activity.999"}, Case{" 2", "Activity.0 2"}}) {
    TempHome home;
    home.build(parse_description(kHost));
    ProgramResult run = run_as_node(TARVENDO_PATH, home, c.node);
    EXPECT_EQ(run.status, 0) << c.node << run.errors;
    EXPECT_EQ(run.errors, "tarvendo: warning: WCNODEID \"" + std::string(c.node) +
                              "\" is not a node number from 1 to 999; the activity log written "
                              "is " +
                              home.homepath() + c.log + "\n")
        << c.node;
    EXPECT_EQ(home.read(c.log), kRunRecord) << c.node;
    EXPECT_EQ(home.read("PreScan.bat"), kBatch) << c.node;
  }
  TempHome plain;
  plain.build(parse_description(kHost));
  EXPECT_EQ(run_as_node(TARVENDO_PATH, plain, "1").errors, "");
}

}  // namespace
}  // namespace bbs::testing
