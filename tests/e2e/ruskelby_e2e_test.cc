// Ruskelby run end to end on temporary BBS homes: the screen, the activity
// log, Error.log and the user file, of which only three bytes may change.
#include <gtest/gtest.h>

#include "byte_file.h"
#include "e2e.h"
#include "host_files.h"

namespace bbs::testing {
namespace {

// Builds a small BBS home from a text description, starts the built program in it and compares
// screen, logs and user file byte for byte with what is expected. Tests share one fixture: build()
// writes the home and keeps a copy of the user file, the run follows, and users_with() patches
// that copy to give the expected bytes. A stray write anywhere in the user file therefore fails
// the comparison. Parameterised suites cover the status rotation, callers who are not found and
// missing files; single tests cover node lookup, name matching and usage text.
constexpr std::size_t kRecord = 880;
// 0-based offsets of record r's fields with ten conferences.
std::size_t state_at(int r) {
  // Record 0 takes up the first 880 bytes, so the description's first user is record 1. The offset
  // is that of the field's length byte, with the text after it: for record 2 it is 2 * 880 + 259 =
  // 2019, and the status letters are at 2020 and 2021.
  return r * kRecord + 259;
}
std::size_t memo2_at(int r) {
  return r * kRecord + 376;
}

// build() has to come before the run and before users_with(), since both depend on what it sets
// up. A test that rewrites the user file after build() must compare with its own copy, because
// users_before still holds the built bytes.
class Ruskelby : public ::testing::Test {
 protected:
  void build(const std::string& description) {
    home.build(parse_description(description));
    users_before = home.read("Data/AllUsers.dat");
  }
  std::string users() const { return home.read("Data/AllUsers.dat"); }
  // The user file as it was, with a field's bytes put in place.
  std::string users_with(std::size_t at, const std::string& bytes) const {
    std::string expected = users_before;
    // As many bytes are taken out as are put in, so the file keeps its length and later records
    // keep their offsets.
    expected.replace(at, bytes.size(), bytes);
    return expected;
  }
  TempHome home;
  std::string users_before;
};

std::string message_lines(const std::string& message) {
  return "              " + message + "\r\n\r\n";
}

// One step of the cycle: the status stored before the run, the screen message, and the status
// expected in the file and the activity log.
struct RotationCase {
  const char* name;
  const char* status;
  const char* message;
  const char* new_status;
};
// GoogleTest finds PrintTo through the type of its argument, so it has to stay in the namespace of
// the case type.
void PrintTo(const RotationCase& c, std::ostream* os) {
  *os << c.name;
}

class Rotation : public Ruskelby, public ::testing::WithParamInterface<RotationCase> {};

// Bob Jones is record 2, behind a user with other statuses, so a write to the wrong record shows.
// The field that the argument does not name holds XY and must come through untouched.
TEST_P(Rotation, MovesTheStatusOneStepInTheFieldTheArgumentNames) {
  const RotationCase& c = GetParam();
  for (const char* argument : {"1", "2"}) {
    bool state = std::string(argument) == "1";
    std::string status = c.status;
    build("conferences 10\nuser Other|AM|PM\nuser Bob Jones|" +
          (state ? status + "|XY" : "XY|" + status) + "\nnode 1|Bob Jones|Leeds\n");
    // The program adds to the activity log, so without this the second pass would find the first
    // pass's line as well.
    home.remove("Activity.001");
    ProgramResult run = ruskelby(home, {argument});
    EXPECT_EQ(run.status, 0) << argument;
    EXPECT_EQ(run.output, ruskelby_caller("Bob Jones", "Leeds") + message_lines(c.message));
    EXPECT_EQ(home.read("Activity.001"),
              std::string("      * PRESCAN Status Changed to `") + c.new_status + "'\r\n");
    std::size_t at = state ? state_at(2) : memo2_at(2);
    // The length byte is part of the write: an empty status has to grow to length 2 and a longer
    // one shrink to it. Bytes of a longer status past the second letter are expected to stay.
    EXPECT_EQ(users(), users_with(at, std::string("\x02") + c.new_status)) << argument;
  }
}

// The name of each case becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Rotation,
    ::testing::Values(RotationCase{"am", "AM", "Afternoon PreScanned Packets Enabled", "PM"},
                      RotationCase{"pm", "PM", "PreScanned Mail Packets Disabled", "NO"},
                      RotationCase{"no", "NO", "Morning PreScanned Packets Enabled", "AM"},
                      RotationCase{"empty", "", "Morning PreScanned Packets Enabled", "AM"},
                      RotationCase{"lower", "am", "Morning PreScanned Packets Enabled", "AM"},
                      RotationCase{"other", "MAYBE", "Morning PreScanned Packets Enabled", "AM"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ruskelby, AStatusOfAmAndABlankIsNotAmAndKeepsItsBlankBehind) {
  build("conferences 10\nuser Bob|AM |NO\nnode 1|Bob|Leeds\n");
  ruskelby(home, {"1"});
  // The literal is split because A is a hexadecimal digit: "\x02AM" would read as the single byte
  // 0x2A and an M. The fourth byte is the old blank, now outside the length of 2.
  EXPECT_EQ(users(), users_with(state_at(1),
                                "\x02"
                                "AM "));
}

TEST_F(Ruskelby, ThreeRunsGoRoundTheCycle) {
  build("conferences 10\nuser Bob|NO|NO\nnode 1|Bob|Leeds\n");
  for (const char* expected : {"AM", "PM", "NO"}) {
    EXPECT_EQ(ruskelby(home, {"1"}).status, 0);
    EXPECT_EQ(users().substr(state_at(1), 3), std::string("\x02") + expected);
  }
  EXPECT_EQ(home.read("Activity.001"),
            "      * PRESCAN Status Changed to `AM'\r\n"
            "      * PRESCAN Status Changed to `PM'\r\n"
            "      * PRESCAN Status Changed to `NO'\r\n");
  // The third step stores NO again, so the whole file must equal its first state.
  EXPECT_EQ(users(), users_before);
}

TEST_F(Ruskelby, TheNodeFileOfTheHomeDirectoryComesFirst) {
  // Both callers are in the user file, so the run can go on whichever node file is read, and the
  // name on the screen tells which one it was.
  build("conferences 10\nuser Home|NO|\nuser Data|NO|\nnode 1|Home|Here\n");
  std::string home_nodes = home.read("NodeInfo.dat");
  home.write("Data/NodeInfo.dat", node_file(parse_description("node 1|Data|There\n")));
  EXPECT_NE(ruskelby(home, {"1"}).output.find("Current Caller is Home from Here"),
            std::string::npos);
  EXPECT_EQ(home.read("NodeInfo.dat"), home_nodes);
  // Empty in the home directory: the data directory's is read, the empty one left as it is.
  home.write("NodeInfo.dat", "");
  ProgramResult run = ruskelby(home, {"1"});
  EXPECT_NE(run.output.find("Current Caller is Data from There"), std::string::npos);
  EXPECT_TRUE(home.exists("NodeInfo.dat"));
  EXPECT_EQ(home.read("NodeInfo.dat"), "");
  // Only in the data directory.
  home.remove("NodeInfo.dat");
  EXPECT_NE(ruskelby(home, {"1"}).output.find("Current Caller is Data from There"),
            std::string::npos);
}

// The name's length byte is at node * 238 + 15: node 1 gives 253 and node 3 gives 729. "A" counts
// as 0 and gives 15, while "1.5" is not rounded first: 357 + 15 = 372.
TEST_F(Ruskelby, TheNodeNumberPlacesTheReadsInTheNodeFile) {
  struct Case {
    const char* node_id;
    std::size_t name_at;  // 0-based offset of the name's length byte
  };
  for (const Case& c : {Case{"1", 253}, Case{"3", 729}, Case{"A", 15}, Case{"1.5", 372}}) {
    build("conferences 10\nuser Found|NO|\n");
    // Four records of 238 bytes reach past node 3. The filler makes a read at a wrong offset yield
    // a one-character string instead of the name, so the caller would not be found.
    std::string nodes(4 * 238, '\x01');
    nodes.replace(c.name_at, 6,
                  "\x05"
                  "Found");
    // The place's length byte comes 26 bytes after that of the name.
    nodes.replace(c.name_at + 26, 5,
                  "\x04"
                  "Town");
    home.write("NodeInfo.dat", nodes);
    ProgramResult run = ruskelby(home, {"1"}, c.node_id);
    EXPECT_EQ(run.status, 0) << c.node_id;
    EXPECT_EQ(run.output, ruskelby_caller("Found", "Town") +
                              message_lines("Morning PreScanned Packets Enabled"))
        << c.node_id;
  }
}

// This stop is a runtime error with status 3, unlike the program's own stops with status 1, and it
// leaves no Error.log entry.
TEST_F(Ruskelby, ANegativeNodeNumberIsABadRecordNumberBeforeTheBanner) {
  build("conferences 10\nuser Bob|NO|\nnode 1|Bob|Leeds\n");
  ProgramResult run = ruskelby(home, {"1"}, "-1");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, "\r\n\r\nBad record number in module RUSKELBY at address 0005:0005\r\n");
  EXPECT_EQ(users(), users_before);
  EXPECT_FALSE(home.exists("Error.log"));
}

TEST_F(Ruskelby, AnEmptyPlaceIsSomewhere) {
  build("conferences 10\nuser Bob|NO|\nnode 1|Bob|\n");
  EXPECT_EQ(ruskelby(home, {"1"}).output, ruskelby_caller("Bob", "somewhere") +
                                              message_lines("Morning PreScanned Packets Enabled"));
}

// Records 1 and 2 differ from the caller's name by case and by a trailing blank. Records 3 and 4
// both match, and only record 3 may change.
TEST_F(Ruskelby, TheFirstRecordWithExactlyTheNameIsTaken) {
  build(
      "conferences 10\nuser bob|NO|\nuser Bob |NO|\nuser Bob|NO|\nuser Bob|NO|\n"
      "node 1|Bob|Leeds\n");
  ruskelby(home, {"1"});
  EXPECT_EQ(users(), users_with(state_at(3),
                                "\x02"
                                "AM"));
}

struct NotFoundCase {
  const char* name;
  const char* description;
};
void PrintTo(const NotFoundCase& c, std::ostream* os) {
  *os << c.name;
}

class CallerNotFound : public Ruskelby, public ::testing::WithParamInterface<NotFoundCase> {};

TEST_P(CallerNotFound, StopsAfterTheCallerLineAndWritesNothing) {
  build(GetParam().description);
  ProgramResult run = ruskelby(home, {"1"});
  EXPECT_EQ(run.status, 1);
  std::string stop = alert("*** Can't Find Current Callers Record!! ***");
  // Without this check a shorter output would make the subtraction below wrap round, and substr
  // would throw instead of the test failing with a message.
  ASSERT_GE(run.output.size(), stop.size());
  // Only the end of the output is compared, because the caller line before it differs from case to
  // case.
  EXPECT_EQ(run.output.substr(run.output.size() - stop.size()), stop);
  EXPECT_EQ(home.read("Error.log"),
            error_entry("Ruskelby", "*** Can't Find Current Callers Record!! ***"));
  EXPECT_EQ(users(), users_before);
  EXPECT_FALSE(home.exists("Activity.001"));
}

// The last two cases also store a user without a name, so a search that accepted an empty caller
// name would find him and fail the test.
INSTANTIATE_TEST_SUITE_P(
    Names, CallerNotFound,
    ::testing::Values(
        NotFoundCase{"case", "conferences 10\nuser bob|NO|\nnode 1|Bob|Leeds\n"},
        NotFoundCase{"trailing_blank", "conferences 10\nuser Bob |NO|\nnode 1|Bob|Leeds\n"},
        NotFoundCase{"no_users", "conferences 10\nuser-file-bytes -1\nnode 1|Bob|Leeds\n"},
        // An empty caller name is nobody's, not the first record without a name.
        NotFoundCase{"empty_name", "conferences 10\nuser |NO|\nnode 1||Leeds\n"},
        NotFoundCase{"beyond_node_file", "conferences 10\nuser |NO|\nnode 0|X|Y\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ruskelby, TheNameOnlyInRecordZeroIsNotFound) {
  build("conferences 10\nuser Other|NO|\nnode 1|Bob|Leeds\n");
  std::string bytes = users_before;
  // Offset 4 is the name's length byte within record 0. Four bytes replace four, so the records
  // behind it do not move.
  bytes.replace(4, 4,
                "\x03"
                "Bob");
  home.write("Data/AllUsers.dat", bytes);
  ProgramResult run = ruskelby(home, {"1"});
  EXPECT_EQ(run.status, 1);
  // Compared with the altered bytes, as users_before lacks the name put into record 0.
  EXPECT_EQ(users(), bytes);
}

struct StopCase {
  const char* name;
  const char* file;
  const char* message;
  // True when the caller line is expected before the alert; without the node file there is no
  // caller to show, so only a line break precedes it.
  bool banner;
};
void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class RuskelbyStops : public Ruskelby, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RuskelbyStops, ShowAndLogTheirMessage) {
  const StopCase& c = GetParam();
  build("conferences 10\nuser Bob|NO|\nnode 1|Bob|Leeds\n");
  // The home is complete before this, so the removed file is the only cause of the stop.
  home.remove(c.file);
  ProgramResult run = ruskelby(home, {"1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, (c.banner ? ruskelby_caller("Bob", "Leeds") : "\r\n") + alert(c.message));
  EXPECT_EQ(home.read("Error.log"), error_entry("Ruskelby", c.message));
  EXPECT_FALSE(home.exists("Activity.001"));
}

INSTANTIATE_TEST_SUITE_P(Files, RuskelbyStops,
                         ::testing::Values(StopCase{"node", "NodeInfo.dat",
                                                    "*** NODEINFO.DAT Not Found! ***", false},
                                           StopCase{"conferences", "ConfDesc.dat",
                                                    "*** CONFDESC.DAT Not Found! ***", true},
                                           StopCase{"users", "Data/AllUsers.dat",
                                                    "*** ALLUSER.DAT Not Found! ***", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The argument is judged before any node or user is needed: this home describes neither, and the
// run still ends with status 2 and not with a missing-file stop.
TEST_F(Ruskelby, UsageTextIsWrittenBelowWhatTheScreenHolds) {
  build("conferences 10\n");
  ProgramResult run = ruskelby(home, {"0"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output,
            "\r\nCorrect Syntax is:\r\n\r\n"
            "              RUSKELBY 1    / Using @STATE@ field or\r\n"
            "              RUSKELBY 2    / for @MEMO2@ usage.\r\n\r\n");
}

}  // namespace
}  // namespace bbs::testing
