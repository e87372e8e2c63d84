// Tarvendo run end to end on temporary BBS homes with a fixed clock: every
// byte of standard output, PreScan.bat, the activity log and Error.log.
#include <gtest/gtest.h>

#include "e2e.h"

namespace bbs::testing {
namespace {

// googletest builds a new fixture object for each test, so a test starts with its own home. A test
// that runs the program twice shares that home between the runs and must clear what the first one
// left.
class Tarvendo : public ::testing::Test {
 protected:
  void build(const std::string& description) { home.build(parse_description(description)); }
  TempHome home;
};

// The part after the name is the field argument 1 reads, the next the one argument 2 reads. AM
// stands in the first for Ann, Cy and Eve (3 requests), PM for Bob alone; in the second, AM stands
// for Bob and Dee. Dee's lower-case "am" must not count.
const char* const kSeveral =
    "conferences 10\n"
    "user Ann Smith|AM|PM\n"
    "user Bob Jones|PM|AM\n"
    "user Cy|AM|NO\n"
    "user Dee|am|AM\n"
    "user Eve Black|AM|PM\n";

TEST_F(Tarvendo, AMorningRunWritesTheBatchFileAndTheRunRecord) {
  build(kSeveral);
  ProgramResult run = tarvendo(home, {"1"}, "1993-02-24 09:15:00");
  EXPECT_EQ(run.status, 0);
  // A user's request line follows directly on that user's progress line, and users without a match
  // get progress alone. One progress call with an empty name comes after the last user, before the
  // closing count.
  EXPECT_EQ(run.output, tarvendo_banner() + progress("Ann Smith") + request("AM", "Ann Smith") +
                            progress("Bob Jones") + progress("Cy") + request("AM", "Cy") +
                            progress("Dee") + progress("Eve Black") + request("AM", "Eve Black") +
                            progress("") + closing(3, "AM"));
  EXPECT_EQ(home.read("PreScan.bat"),
            "@Echo Off\r\nTomCat Ann Smith /PreScan\r\nTomCat Cy /PreScan\r\n"
            "TomCat Eve Black /PreScan\r\n");
  EXPECT_EQ(home.read("Activity.001"),
            "      * PreScanned TomCat Packets Requested by 3 Callers\r\n");
  EXPECT_FALSE(home.exists("Error.log"));
}

// The same users as in the morning run: only the clock differs, so the hour alone turns three
// requests into one.
TEST_F(Tarvendo, AnAfternoonRunTakesThePmRequests) {
  build(kSeveral);
  ProgramResult run = tarvendo(home, {"1"}, "1993-02-24 15:30:00");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, tarvendo_banner() + progress("Ann Smith") + progress("Bob Jones") +
                            request("PM", "Bob Jones") + progress("Cy") + progress("Dee") +
                            progress("Eve Black") + progress("") + closing(1, "PM"));
  EXPECT_EQ(home.read("PreScan.bat"), "@Echo Off\r\nTomCat Bob Jones /PreScan\r\n");
  EXPECT_EQ(home.read("Activity.001"),
            "      * PreScanned TomCat Packets Requested by 1 Callers\r\n");
}

TEST_F(Tarvendo, ArgumentTwoAndOnePointFiveReadTheMemo2Field) {
  // 1.5 must act as 2, so the fraction may not simply be cut off, which would read the first field
  // and find three callers.
  for (const char* argument : {"2", "1.5"}) {
    build(kSeveral);
    // The run record is appended, so without this the second pass would find two records and fail
    // the exact comparison.
    home.remove("Activity.001");
    ProgramResult run = tarvendo(home, {argument}, "1993-02-24 09:15:00");
    EXPECT_EQ(run.status, 0) << argument;
    EXPECT_EQ(home.read("PreScan.bat"),
              "@Echo Off\r\nTomCat Bob Jones /PreScan\r\nTomCat Dee /PreScan\r\n")
        << argument;
    EXPECT_EQ(home.read("Activity.001"),
              "      * PreScanned TomCat Packets Requested by 2 Callers\r\n");
  }
}

TEST_F(Tarvendo, TheRunRecordIsAppendedToTheActivityLog) {
  build(kSeveral);
  // The trailing 0x1A is the DOS end-of-file mark. The new record must take its place: text
  // written after the mark would be out of sight for DOS programs that stop reading there.
  home.write("Activity.001", "earlier line\r\n\x1a");
  tarvendo(home, {"1"});
  EXPECT_EQ(home.read("Activity.001"),
            "earlier line\r\n      * PreScanned TomCat Packets Requested by 3 Callers\r\n");
}

// PM requests do not count in a morning run, so Bob is no match. The old batch file has to go, or
// its requests would be run a second time; the log gets no record with a count of 0.
TEST_F(Tarvendo, WithoutRequestsTheBatchFileIsRemovedAndNothingIsRecorded) {
  build("conferences 10\nuser Ann|NO|NO\nuser Bob|PM|PM\n");
  home.write("PreScan.bat", "@Echo Off\r\nTomCat Old /PreScan\r\n");
  home.write("Activity.001", "old\r\n");
  ProgramResult run = tarvendo(home, {"1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            tarvendo_banner() + progress("Ann") + progress("Bob") + progress("") + no_requests());
  EXPECT_FALSE(home.exists("PreScan.bat"));
  EXPECT_EQ(home.read("Activity.001"), "old\r\n");
}

TEST_F(Tarvendo, AnEarlierBatchFileIsReplaced) {
  build(kSeveral);
  // Longer than the new text, so that any tail of the old file left behind would show in the size.
  home.write("PreScan.bat", std::string(500, 'o'));
  tarvendo(home, {"1"});
  EXPECT_EQ(home.read("PreScan.bat").substr(0, 11), "@Echo Off\r\n");
  // The first line has 11 bytes; a request line has 18 besides the name ("TomCat " 7, " /PreScan"
  // 9, line end 2); the names have 9, 2 and 9. In all 11 + 54 + 20 = 85.
  EXPECT_EQ(home.read("PreScan.bat").size(), 11u + 3 * 18 + 9 + 2 + 9);
}

struct StopCase {
  const char* name;
  const char* missing;  // the file taken away (or emptied)
  // True leaves the file in place with no bytes; false removes it.
  bool empty;
  const char* message;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// StopCase; without it a failure would print the struct's raw bytes.
void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class TarvendoStops : public Tarvendo, public ::testing::WithParamInterface<StopCase> {};

// Status 1 marks a stop with a message of the program's own, shown on the screen and logged in
// Error.log. It must come before the old batch file is touched.
TEST_P(TarvendoStops, LeaveTheOldBatchFileAndLogTheMessage) {
  const StopCase& c = GetParam();
  build(kSeveral);
  if (c.empty) {
    home.write(c.missing, "");
  } else {
    home.remove(c.missing);
  }
  home.write("PreScan.bat", "old batch\r\n");
  ProgramResult run = tarvendo(home, {"1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, tarvendo_banner() + alert(c.message));
  EXPECT_EQ(home.read("PreScan.bat"), "old batch\r\n");
  EXPECT_EQ(home.read("Error.log"), error_entry("Tarvendo", c.message));
  // The test neither creates nor removes: the host may be writing it anew.
  EXPECT_EQ(home.exists(c.missing), c.empty);
  if (c.empty) {
    EXPECT_EQ(home.read(c.missing), "");
  }
  EXPECT_FALSE(home.exists("Activity.001"));
}

// The last argument makes the test names, in which googletest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, TarvendoStops,
    ::testing::Values(
        StopCase{"no_conferences", "ConfDesc.dat", false, "*** CONFDESC.DAT Not Found! ***"},
        StopCase{"empty_conferences", "ConfDesc.dat", true, "*** CONFDESC.DAT Not Found! ***"},
        StopCase{"no_users", "Data/AllUsers.dat", false, "*** ALLUSER.DAT Not Found! ***"},
        StopCase{"empty_users", "Data/AllUsers.dat", true, "*** ALLUSER.DAT Not Found! ***"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tarvendo, NamesThatCouldChangeTheBatchLineAreRefusedAnEmptyNameIsNot) {
  // The bar is written as \x7c because a plain one would end the name in the description.
  build(
      "conferences 10\n"
      "user A<B|AM|\nuser A>B|AM|\nuser A\\x7cB|AM|\nuser A%B%|AM|\nuser X & DEL *.*|AM|\n"
      "user A^B|AM|\nuser Tab\\x09Name|AM|\nuser Esc\\x1b[2J|AM|\nuser |AM|\n"
      "user Good Name|AM|\n");
  ProgramResult run = tarvendo(home, {"1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(home.read("PreScan.bat"),
            "@Echo Off\r\nTomCat  /PreScan\r\nTomCat Good Name /PreScan\r\n");
  // The closing count of 2 shows that refused names are not counted either, only the empty one and
  // Good Name.
  EXPECT_NE(run.output.find(request("AM", "") + progress("Good Name") + request("AM", "Good Name") +
                            progress("") + closing(2, "AM")),
            std::string::npos);
  EXPECT_EQ(run.output.find("PreScan Required for A"), std::string::npos);
  EXPECT_EQ(run.output.find("PreScan Required for X"), std::string::npos);
}

TEST_F(Tarvendo, StatusesMustMatchTheTagExactly) {
  // Near misses for a morning run: wrong case, a trailing blank, a mere prefix and the other half
  // of the day.
  build("conferences 10\nuser a|am|\nuser b|AM |\nuser c|A|\nuser d|PM|\nuser e|AM|\n");
  tarvendo(home, {"1"});
  EXPECT_EQ(home.read("PreScan.bat"), "@Echo Off\r\nTomCat e /PreScan\r\n");
}

TEST_F(Tarvendo, AUserFileShorterThanARecordHasNoUsers) {
  build("conferences 10\nuser-file-bytes -1\n");
  ProgramResult run = tarvendo(home, {"1"});
  // A record is 870 + 10 = 880 bytes here, so 879 is one short of the first. The file is not
  // empty, so this is a normal end with status 0, without even the empty progress line.
  EXPECT_EQ(home.read("Data/AllUsers.dat").size(), 879u);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, tarvendo_banner() + no_requests());
  EXPECT_FALSE(home.exists("PreScan.bat"));
}

TEST_F(Tarvendo, AFractionalRecordLengthIsFollowedByteForByte) {
  // 100 bytes of conferences: records of 870 2/3 bytes.
  build("conference-bytes 100\nuser One|AM|\nuser Two|NO|\nuser Three|AM|\nuser Four|AM|\n");
  ProgramResult run = tarvendo(home, {"1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(home.read("PreScan.bat"),
            "@Echo Off\r\nTomCat One /PreScan\r\nTomCat Three /PreScan\r\n"
            "TomCat Four /PreScan\r\n");
}

TEST_F(Tarvendo, ALongNameMovesTheBlanksToTheirOwnLine) {
  std::string name(60, 'N');
  build("conferences 10\nuser " + name + "|AM|\n");
  ProgramResult run = tarvendo(home, {"1"});
  // "Checking " and the name take 9 + 60 = 69 columns and fit in a row of 80; the request's words
  // and the name would take 24 + 60 = 84.
  EXPECT_EQ(run.output, tarvendo_banner() + "Checking " + name + "\r\n" + kWipeRestOfRow +
                            kCursorUpText + "\r\n" +
                            // The name does not fit after the request's words either.
                            "AM PreScan Required for \r\n" + name + "\r\n" + progress("") +
                            closing(1, "AM"));
}

TEST_F(Tarvendo, UpperCaseDosNamesAndABackslashedHomePathAreFound) {
  build(kSeveral);
  ::rename((home.path() + "/ConfDesc.dat").c_str(), (home.path() + "/CONFDESC.DAT").c_str());
  ::rename((home.path() + "/Data/AllUsers.dat").c_str(),
           (home.path() + "/Data/ALLUSERS.DAT").c_str());
  ::rename((home.path() + "/Data").c_str(), (home.path() + "/DATA").c_str());
  RunOptions options;
  options.environment["WCNODEID"] = "1";
  std::string backslashed = home.path();
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  options.environment["HOMEPATH"] = backslashed + "\\";
  ProgramResult run = run_built_program(TARVENDO_PATH, {"1"}, options);
  EXPECT_EQ(run.status, 0);
  // Only the first line is compared: it is the same for morning and afternoon, and these users
  // hold requests for both.
  EXPECT_EQ(home.read("PreScan.bat").substr(0, 11), "@Echo Off\r\n");
  EXPECT_TRUE(home.exists("CONFDESC.DAT"));
}

// The argument is checked before the environment: WCNODEID is unset here too, yet the usage and
// status 2 win over the node number's message, and nothing is logged.
TEST_F(Tarvendo, ABadArgumentShowsTheUsageEvenWithoutANodeNumber) {
  build(kSeveral);
  RunOptions options;
  options.environment["HOMEPATH"] = home.homepath();
  ProgramResult run = run_built_program(TARVENDO_PATH, {"3"}, options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output,
            "\r\nCorrect Syntax is:\r\n\r\n"
            "              TARVENDO 1    / for @STATE@ field or\r\n"
            "              TARVENDO 2    / for @MEMO2@ usage.\r\n\r\n");
  EXPECT_FALSE(home.exists("Error.log"));
  EXPECT_FALSE(home.exists("PreScan.bat"));
}

TEST_F(Tarvendo, WithoutANodeNumberTheRunStopsBeforeTheBanner) {
  build(kSeveral);
  RunOptions options;
  options.environment["HOMEPATH"] = home.homepath();
  ProgramResult run = run_built_program(TARVENDO_PATH, {"1"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, alert("*** WCNODEID Not Set! ***"));
  // HOMEPATH is set, so the message can still be logged in the home although the node number is
  // absent.
  EXPECT_EQ(home.read("Error.log"), error_entry("Tarvendo", "*** WCNODEID Not Set! ***"));
}

TEST_F(Tarvendo, AMissingHomeDirectoryEndsInTheFatalReportAndLogsNothing) {
  RunOptions options;
  options.environment["WCNODEID"] = "1";
  options.environment["HOMEPATH"] = home.path() + "/nowhere/";
  ProgramResult run = run_built_program(TARVENDO_PATH, {"1"}, options);
  // Status 3 goes with the fatal report, which names module and address, unlike the status 1 of a
  // file that is merely not found.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output,
            tarvendo_banner() + "\r\nPath not found in module TARVENDO at address 0003:0001\r\n");
  EXPECT_FALSE(home.exists("nowhere"));
}

TEST_F(Tarvendo, AFolderWhereTheConferenceFileShouldBeIsAnAccessError) {
  build(kSeveral);
  home.remove("ConfDesc.dat");
  // The name exists but is no file, so the "Not Found!" message does not apply; the run ends in
  // the fatal report, and that is not written to Error.log.
  home.make_directory("ConfDesc.dat");
  ProgramResult run = tarvendo(home, {"1"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(
      run.output,
      tarvendo_banner() + "\r\nPath/File access error in module TARVENDO at address 0003:0001\r\n");
  EXPECT_FALSE(home.exists("Error.log"));
  EXPECT_FALSE(home.exists("PreScan.bat"));
}

}  // namespace
}  // namespace bbs::testing
