// The home maker of the benchmark, as an operator runs it: its --help, and a
// home of several nodes whose callers the programs find on each node.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_home.h"

namespace bbs::testing {
namespace {

// The host files' layout: a node record of 238 bytes with the caller's name
// at 15 and his place at 41, a user record of 880 bytes (ten conferences)
// with the @STATE@ field at 259, each field a length byte and its text.
constexpr std::size_t kNodeRecord = 238;
// Users are counted from 1 and record r starts at r * 880: the @STATE@ length byte of user 20 is
// at 20 * 880 + 259 = 17859.
constexpr std::size_t kUserRecord = 880;

// An offset past the end gives a marker text, so that a file too short fails a comparison readably
// where substr would throw. The cast matters for lengths from 128 up: as a signed char they would
// turn negative and then into a huge count.
std::string field_at(const std::string& bytes, std::size_t at) {
  if (at >= bytes.size()) return "(past the end)";
  return bytes.substr(at + 1, static_cast<unsigned char>(bytes[at]));
}

ProgramResult make_home(const std::vector<std::string>& args) {
  return run_built_program(MAKE_USER_FILE_PATH, args, RunOptions{});
}

TEST(HomeMakerHelp, BothSpellingsDescribeEveryOptionOnStandardOutput) {
  for (const char* word : {"--help", "-h"}) {
    ProgramResult result = make_home({word});
    EXPECT_EQ(result.status, 0) << word;
    EXPECT_EQ(result.errors, "") << word;
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // text begins with the usage line.
    EXPECT_EQ(result.output.rfind("usage: make_user_file ", 0), 0u)
        << word << ": " << result.output;
    // The blank after each name keeps --request from being found inside --request-every.
    for (const char* option : {"--request ", "--request-every ", "--last-memo2 ", "--name-length ",
                               "--nodes ", "--caller ", "--help"})
      EXPECT_NE(result.output.find(option), std::string::npos) << word << " lacks " << option;
  }
}

TEST(HomeMakerHelp, AWrongCallGivesTheUsageOnStandardErrorAndStatus2) {
  TempHome home;
  struct Case {
    const char* why;
    std::vector<std::string> args;
  };
  // The numbers sit one past what is allowed: 6 nodes or caller 6 with 5 users, 2 callers for 1
  // node.
  for (const Case& c : std::vector<Case>{
           {"no users", {home.path()}},
           {"no nodes", {"--nodes", "0", home.path(), "5"}},
           {"more nodes than users to call", {"--nodes", "6", home.path(), "5"}},
           {"more callers than nodes",
            {"--nodes", "1", "--caller", "1", "--caller", "2", home.path(), "5"}},
           {"a caller past the last user", {"--caller", "6", home.path(), "5"}},
       }) {
    ProgramResult result = make_home(c.args);
    EXPECT_EQ(result.status, 2) << c.why;
    EXPECT_EQ(result.errors.rfind("usage: make_user_file ", 0), 0u) << c.why;
    EXPECT_EQ(result.output, "") << c.why;
  }
}

// The number of callers is also the number of nodes expected in the file. The name becomes part of
// the test's name, so it must be unique and free of blanks.
struct NodesCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> callers;  // node 1's first
};

// googletest finds this by the type's namespace and prints the name in failures; without it the
// struct would be shown as raw bytes.
void PrintTo(const NodesCase& c, std::ostream* out) {
  *out << c.name;
}

class HomeMakerNodes : public ::testing::TestWithParam<NodesCase> {};

TEST_P(HomeMakerNodes, EveryNodeHasItsCallerAndTheProgramsFindHim) {
  const NodesCase& c = GetParam();
  TempHome home;
  std::vector<std::string> args = c.options;
  args.push_back(home.path());
  args.push_back("20");
  ProgramResult made = make_home(args);
  ASSERT_EQ(made.status, 0) << made.errors;

  std::string nodes = home.read("NodeInfo.dat");
  // One record more than there are nodes, because node n lies at n * 238: four nodes make 5 * 238
  // = 1190 bytes.
  EXPECT_EQ(nodes.size(), (c.callers.size() + 1) * kNodeRecord);
  for (std::size_t node = 1; node <= c.callers.size(); ++node) {
    EXPECT_EQ(field_at(nodes, node * kNodeRecord + 15), c.callers[node - 1]) << "node " << node;
    EXPECT_EQ(field_at(nodes, node * kNodeRecord + 41), "Far Away") << "node " << node;
  }

  // Ruskelby on the last node moves that node's caller, and him alone, to AM.
  std::size_t last = c.callers.size();
  // Run on the last node, a program that looked at node 1 whatever WCNODEID says would name the
  // wrong caller in the cases with several nodes.
  RunOptions options;
  options.environment = {{"WCNODEID", std::to_string(last)}, {"HOMEPATH", home.homepath()}};
  ProgramResult run = run_built_program(RUSKELBY_PATH, {"1"}, options);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("Current Caller is " + c.callers[last - 1] + " from Far Away"),
            std::string::npos)
      << run.output;
  std::string users = home.read("Data/AllUsers.dat");
  // The digits after "User " are the record number: "User 000018" gives 18, as stoull reads
  // decimal and passes over leading zeros.
  std::uint64_t record = std::stoull(c.callers[last - 1].substr(5));
  for (std::uint64_t r = 1; r <= 20; ++r)
    EXPECT_EQ(field_at(users, r * kUserRecord + 259), r == record ? "AM" : "NO") << "record " << r;
}

// Without --caller, node n gets user 20 - (n - 1). Callers that are given fill the first nodes and
// leave the rest as they were, so node 3 still has user 18 after 7 and 2. A name length of 14 is
// "User " and nine digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HomeMakerNodes,
    ::testing::Values(NodesCase{"OneNodeAsBefore", {}, {"User 000020"}},
                      NodesCase{"FourNodesTheLastUsersInTurn",
                                {"--nodes", "4"},
                                {"User 000020", "User 000019", "User 000018", "User 000017"}},
                      NodesCase{"CallersGivenForTheFirstNodes",
                                {"--nodes", "3", "--caller", "7", "--caller", "2"},
                                {"User 000007", "User 000002", "User 000018"}},
                      NodesCase{"LongerNames",
                                {"--nodes", "2", "--name-length", "14"},
                                {"User 000000020", "User 000000019"}}),
    [](const ::testing::TestParamInfo<NodesCase>& info) { return info.param.name; });

}  // namespace
}  // namespace bbs::testing
