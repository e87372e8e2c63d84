// The operator's side of both programs, run end to end as cron or a shell
// would run them: one line on standard error for every stop, a home
// directory typed without its final separator, refused names made visible,
// and words that are no option.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "another_user.h"
#include "e2e.h"

namespace bbs::testing {
namespace {

class Operator : public ::testing::Test {
 protected:
  void build(const std::string& description) { home.build(parse_description(description)); }
  ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                    std::map<std::string, std::string> environment) {
    RunOptions options;
    options.environment = std::move(environment);
    return run_built_program(program, args, options);
  }
  TempHome home;
};

const char* const kHome =
    "conferences 10\n"
    "user Ann Smith|AM|PM\n"
    "node 1|Ann Smith|Leeds\n";

// How the home is spoilt before the run, and the one line on standard error.
struct StopCase {
  const char* name;
  const char* program;
  const char* argument;
  // "" or: "no-node", "no-users", "no-data", "no-home", "nobody" (no such
  // caller), "node=N" (WCNODEID is N), "relative-home" (HOMEPATH "nosuch/"
  // from inside the home), "unset-home" (no HOMEPATH, run inside the home,
  // no Data), "unreadable" (run as another user, who may not read the user
  // file)
  const char* spoil;
  int status;
  const char* error_line;
};
void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class StopsReachStandardError : public Operator, public ::testing::WithParamInterface<StopCase> {
 protected:
  // The options of the run in the home spoilt as the case says.
  RunOptions spoilt(const std::string& spoil) {
    build(spoil == "nobody" ? "conferences 10\nuser Bob|AM|\nnode 1|Ann|X\n" : kHome);
    RunOptions options;
    options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}};
    if (spoil == "no-node") options.environment.erase("WCNODEID");
    if (spoil.rfind("node=", 0) == 0) options.environment["WCNODEID"] = spoil.substr(5);
    if (spoil == "no-users") home.remove("Data/AllUsers.dat");
    if (spoil == "no-data" || spoil == "unset-home")
      std::filesystem::remove_all(home.path() + "/Data");
    if (spoil == "no-home") options.environment["HOMEPATH"] = home.path() + "/nowhere/";
    if (spoil == "relative-home") options.environment["HOMEPATH"] = "nosuch/";
    if (spoil == "unset-home") options.environment.erase("HOMEPATH");
    if (spoil == "relative-home" || spoil == "unset-home") options.working_directory = home.path();
    return options;
  }
  // As nobody, from a copy he can reach, on a home he may enter and read
  // all of but the user file.
  ProgramResult run_as_nobody(const std::string& program, const std::string& argument) {
    chmod(home.path().c_str(), 0755);
    chmod((home.path() + "/Data").c_str(), 0755);
    chmod((home.path() + "/ConfDesc.dat").c_str(), 0644);
    chmod((home.path() + "/NodeInfo.dat").c_str(), 0644);
    chmod((home.path() + "/Data/AllUsers.dat").c_str(), 0600);
    return run_process({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                        programs.of(program), argument},
                       {"WCNODEID=1", "HOMEPATH=" + home.homepath(), "PATH=/usr/bin:/bin"},
                       ProcessOptions{true, false, ""});
  }
  ReachablePrograms programs;
};

TEST_P(StopsReachStandardError, OneLineInTheProgramColonMessageForm) {
  const StopCase& c = GetParam();
  std::string spoil = c.spoil;
  if (spoil == "unreadable")
    if (std::string why = another_user_missing(); !why.empty()) GTEST_SKIP() << why;
  RunOptions options = spoilt(spoil);
  ProgramResult result = spoil == "unreadable"
                             ? run_as_nobody(c.program, c.argument)
                             : run_built_program(c.program, {c.argument}, options);
  EXPECT_EQ(result.status, c.status) << result.output;
  // HOME stands for the home's absolute path.
  std::string line = c.error_line;
  if (std::size_t at = line.find("HOME"); at != std::string::npos) line.replace(at, 4, home.path());
  EXPECT_EQ(result.errors, line);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopsReachStandardError,
    ::testing::Values(
        StopCase{"normal_end", TARVENDO_PATH, "1", "", 0, ""},
        StopCase{"normal_end_ruskelby", RUSKELBY_PATH, "1", "", 0, ""},
        StopCase{"no_node_number", TARVENDO_PATH, "1", "no-node", 1,
                 "tarvendo: WCNODEID Not Set! (noted in Error.log)\n"},
        StopCase{"no_user_file", TARVENDO_PATH, "1", "no-users", 1,
                 "tarvendo: ALLUSER.DAT Not Found!: HOME/Data/AllUsers.dat: missing (noted in "
                 "Error.log)\n"},
        StopCase{"caller_not_found", RUSKELBY_PATH, "1", "nobody", 1,
                 "ruskelby: Can't Find Current Callers Record!!: caller \"Ann\" on node 1 is not "
                 "in HOME/Data/AllUsers.dat (2 records) (noted in Error.log)\n"},
        StopCase{"bad_argument", TARVENDO_PATH, "3", "", 2,
                 "tarvendo: the argument must be 1 (the @STATE@ field) or 2 (the @MEMO2@ "
                 "field)\n"},
        StopCase{"no_data_directory", TARVENDO_PATH, "1", "no-data", 3,
                 "tarvendo: Path not found: HOME/Data/AllUsers.dat: No such file or directory "
                 "(the existence test; 0004:0001)\n"},
        StopCase{"no_home_directory", RUSKELBY_PATH, "1", "no-home", 3,
                 "ruskelby: Path not found: HOME/nowhere/NodeInfo.dat: No such file or "
                 "directory (the existence test; 0005:0001)\n"},
        // A relative home is named absolutely; an unset one is given as the
        // cause of looking in the current directory.
        StopCase{"relative_home", TARVENDO_PATH, "1", "relative-home", 3,
                 "tarvendo: Path not found: HOME/nosuch/ConfDesc.dat: No such file or "
                 "directory (the existence test; 0003:0001)\n"},
        StopCase{"unset_home", TARVENDO_PATH, "1", "unset-home", 3,
                 "tarvendo: Path not found: HOME/Data/AllUsers.dat: HOMEPATH is empty or not "
                 "set, so the files are looked for in the current directory (the existence "
                 "test; 0004:0001)\n"},
        // A node number that reads as 0 finds no caller; a negative one no
        // record.
        StopCase{"node_number_no_number", RUSKELBY_PATH, "1", "node=x", 1,
                 "ruskelby: Can't Find Current Callers Record!!: WCNODEID \"x\" is not a node "
                 "number (noted in Error.log)\n"},
        StopCase{"node_number_negative", RUSKELBY_PATH, "1", "node=-3", 3,
                 "ruskelby: Bad record number: WCNODEID \"-3\" is not a node number "
                 "(NodeInfo.dat, reading; 0005:0005)\n"},
        // The user file by its absolute path and the system's own reason.
        StopCase{"unreadable_user_file", TARVENDO_PATH, "1", "unreadable", 3,
                 "tarvendo: Path/File access error: HOME/Data/AllUsers.dat: Permission denied "
                 "(opening; 0004:0003)\n"},
        StopCase{"unreadable_user_file_ruskelby", RUSKELBY_PATH, "1", "unreadable", 3,
                 "ruskelby: Path/File access error: HOME/Data/AllUsers.dat: Permission denied "
                 "(opening; 0004:0003)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same home named with and without its final separator.
TEST_F(Operator, AHomePathWithoutItsFinalSeparatorNamesTheSameDirectory) {
  build(kHome);
  std::map<std::string, std::string> environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.path()}};
  ProgramResult batch = run(TARVENDO_PATH, {"1"}, environment);
  EXPECT_EQ(batch.status, 0) << batch.output;
  EXPECT_EQ(home.read("PreScan.bat"), "@Echo Off\r\nTomCat Ann Smith /PreScan\r\n");
  ProgramResult toggle = run(RUSKELBY_PATH, {"1"}, environment);
  EXPECT_EQ(toggle.status, 0) << toggle.output;
  EXPECT_NE(home.read("Activity.001").find("PRESCAN Status Changed to `PM'"), std::string::npos);
  // Nothing was written beside the home directory.
  for (const char* beside : {"Error.log", "PreScan.bat", "Activity.001"})
    EXPECT_FALSE(std::filesystem::exists(home.path() + beside)) << beside;
}

// The request lines of a refused name: the console line right after his
// progress line, and why on standard error.
struct RefusalCase {
  const char* what;
  std::string name;
  std::string shown;  // the refusal line on redirected output
  std::string why;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.what;
}

class RefusedNames : public Operator, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedNames, AreShownAndToldAndNotCounted) {
  const RefusalCase& c = GetParam();
  std::string stored = c.name;
  for (std::size_t at = 0; (at = stored.find('\x07', at)) != std::string::npos;)
    stored.replace(at, 1, "\\x07");
  build("conferences 10\nuser Ann Smith|AM|\nuser " + stored + "|AM|\nuser Bob|PM|\n");
  ProgramResult result = tarvendo(home, {"1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(request("AM", "Ann Smith") + "Checking "), std::string::npos);
  // Right after his progress line, and he is not counted.
  EXPECT_NE(result.output.find(kWipeRestOfRow + kCursorUpText + "\r\n" + c.shown + progress("Bob") +
                               progress("") + closing(1, "AM")),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.errors, "tarvendo: user record 2 \"" + c.why + "\n");
  EXPECT_EQ(home.read("PreScan.bat"), "@Echo Off\r\nTomCat Ann Smith /PreScan\r\n");
  EXPECT_EQ(home.read("Activity.001"),
            "      * PreScanned TomCat Packets Requested by 1 Callers\r\n");
}

// "TomCat " (7) + name + " /PreScan" (9): 111 bytes of name make 127.
const std::string kName112(112, 'N');

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedNames,
    ::testing::Values(
        RefusalCase{"ampersand", "Dee & Del", "AM PreScan Refused for Dee & Del\r\n",
                    "Dee & Del\" refused: holds '&', which a batch file cannot carry"},
        RefusalCase{"bell", "Bel\x07l", "AM PreScan Refused for Bel\x07l\r\n",
                    "Bel\\x07l\" refused: holds control code 7, which a batch file cannot carry"},
        // The name does not fit after the words: it takes a row of its own.
        RefusalCase{"request_line_of_128_bytes", kName112,
                    "AM PreScan Refused for \r\n" + kName112 + "\r\n",
                    kName112 + "\" refused: its request line would be 128 bytes, over the 127 "
                               "that a batch line holds"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Operator, ARequestLineOf127BytesStillStands) {
  std::string name(111, 'N');
  build("conferences 10\nuser " + name + "|AM|\n");
  ProgramResult result = tarvendo(home, {"1"});
  EXPECT_EQ(result.errors, "");
  std::string batch = home.read("PreScan.bat");
  EXPECT_EQ(batch, "@Echo Off\r\nTomCat " + name + " /PreScan\r\n");
  EXPECT_EQ(batch.size(), 11u + 127u + 2u);
}

TEST_F(Operator, AnyOtherOptionIsABadArgument) {
  for (const char* option : {"--helpme", "--VERSION", "-H", "---"}) {
    ProgramResult result = run(TARVENDO_PATH, {option}, {});
    EXPECT_EQ(result.status, 2) << option;
    EXPECT_NE(result.output.find("Correct Syntax is:\r\n"), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace bbs::testing
