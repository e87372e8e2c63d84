// Every fatal report a POSIX system can lead to: the message, the place it
// names, exit status 3 and nothing in Error.log. Where the system itself can
// be made to fail (a missing folder, a folder where a file is expected,
// /dev/full, a name too long, a socket where a file is expected, a negative
// node number) the built programs run against a real home; the failures that
// POSIX never gives for these files go through the memory file system.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

#include "fakes.h"
#include "host_builder.h"
#include "program_run.h"
#include "ruskelby.h"
#include "stops.h"
#include "tarvendo.h"
#include "temp_home.h"

namespace bbs::testing {
namespace {

const char* const kHost =
    "conferences 10\n"
    "user Ann Smith|AM|PM\n"
    "user Bob Jones|PM|AM\n"
    "node 1|Bob Jones|Leeds\n";

enum class Program { Tarvendo, Ruskelby };

std::string report(Program program, const std::string& message, const std::string& location) {
  return message + " in module " + (program == Program::Tarvendo ? "TARVENDO" : "RUSKELBY") +
         " at address " + location;
}

// A socket bound at the path: a name that opens as no file can.
void put_socket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
}

// Runs a program with a lower limit of open files.
constexpr const char* kPrlimit = "/usr/bin/prlimit";

void link_to_dev_full(const std::string& path) {
  ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
}

void make_fifo(const std::string& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
}

// A node of the device that /dev/full is, made under the path.
void make_device(const std::string& path) {
  struct stat full;
  ASSERT_EQ(stat("/dev/full", &full), 0);
  ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, full.st_rdev), 0) << path;
}

struct RealFailure {
  const char* name;
  Program program;
  // Spoils the home; may change HOMEPATH or WCNODEID.
  std::function<void(TempHome&, std::map<std::string, std::string>&)> spoil;
  std::string message;
  std::string location;
  // When set, the run may hold no more files than this, standard input and
  // output and error included.
  int open_files = 0;
  // When set, no file may grow or be written past this many bytes: the
  // write there fails as on a full disk.
  int file_size = 0;
};

void PrintTo(const RealFailure& failure, std::ostream* out) {
  *out << failure.name;
}

class RealFailureTest : public ::testing::TestWithParam<RealFailure> {};

TEST_P(RealFailureTest, EndsWithTheFatalReportAndLogsNothing) {
  const RealFailure& failure = GetParam();
  TempHome home;
  home.build(parse_description(kHost));
  RunOptions options;
  options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}};
  failure.spoil(home, options.environment);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  std::string program = failure.program == Program::Tarvendo ? TARVENDO_PATH : RUSKELBY_PATH;
  std::vector<std::string> args = {"1"};
  if (failure.open_files > 0 || failure.file_size > 0) {
#ifdef BBS_SANITIZED
    if (failure.open_files > 0)
      GTEST_SKIP() << "the sanitizers' runtime needs file handles of its own";
#endif
    if (access(kPrlimit, X_OK) != 0) GTEST_SKIP() << kPrlimit << " is not there";
    std::string limits;
    // Handles the test process leaves open would count against the limit;
    // the time-faking library keeps one of its own (its shared memory).
    if (failure.open_files > 0) limits += " --nofile=" + std::to_string(failure.open_files + 1);
    // Ignored, the signal of the size limit leaves the write to fail.
    if (failure.file_size > 0) limits += " --fsize=" + std::to_string(failure.file_size);
    args = {
        "-c",
        "for fd in /proc/self/fd/*; do fd=${fd##*/}; [ \"$fd\" -gt 2 ] && eval \"exec $fd>&-\"; "
        "done; trap '' XFSZ; exec " +
            std::string(kPrlimit) + limits + " \"$0\" 1",
        program};
    program = "/bin/bash";
  }
  ProgramResult result = run_built_program(program, args, options);

  EXPECT_EQ(result.status, kExitUnforeseenFailure) << result.output;
  EXPECT_NE(result.output.find("\r\n" + report(failure.program, failure.message, failure.location) +
                               "\r\n"),
            std::string::npos)
      << result.output;
  // A pipe at the name would hold the reading.
  struct stat log;
  bool written = stat((home.path() + "/Error.log").c_str(), &log) == 0 && S_ISREG(log.st_mode) &&
                 log.st_size > 0;
  EXPECT_FALSE(written);
}

const RealFailure kRealFailures[] = {
    {"MissingHomeTarvendo", Program::Tarvendo,
     [](TempHome& home, auto& env) { env["HOMEPATH"] = home.homepath() + "Gone/"; },
     "Path not found", "0003:0001"},
    {"MissingHomeRuskelby", Program::Ruskelby,
     [](TempHome& home, auto& env) { env["HOMEPATH"] = home.homepath() + "Gone/"; },
     "Path not found", "0005:0001"},
    {"MissingDataFolder", Program::Tarvendo,
     [](TempHome& home, auto&) {
       home.remove("Data/AllUsers.dat");
       home.remove("Data");
     },
     "Path not found", "0004:0001"},
    {"FolderWhereBatchFileGoes", Program::Tarvendo,
     [](TempHome& home, auto&) { home.make_directory("PreScan.bat"); }, "Path/File access error",
     "0007:0003"},
    {"FolderWhereActivityLogGoes", Program::Ruskelby,
     [](TempHome& home, auto&) { home.make_directory("Activity.001"); }, "Path/File access error",
     "0002:0003"},
    {"FolderWhereErrorLogGoes", Program::Tarvendo,
     [](TempHome& home, auto&) {
       home.remove("ConfDesc.dat");
       home.make_directory("Error.log");
     },
     "Path/File access error", "0001:0001"},
    // The batch file is written beside its name: its first bytes pass the limit.
    {"FullDiskUnderBatchFile", Program::Tarvendo, [](TempHome&, auto&) {}, "Disk full", "0007:0006",
     0, 5},
    // The write-back lies below the limit; the log's end lies past it.
    {"FullDiskUnderActivityLog", Program::Ruskelby,
     [](TempHome& home, auto&) { home.write("Activity.001", std::string(3000, 'o')); }, "Disk full",
     "0002:0006", 0, 2900},
    // A pipe, or a device, where an output file goes: refused at once, not
    // waited on while the user file is held open.
    {"PipeWhereBatchFileGoes", Program::Tarvendo,
     [](TempHome& home, auto&) { make_fifo(home.path() + "/PreScan.bat"); }, "Device I/O error",
     "0007:0003"},
    {"DeviceWhereBatchFileGoes", Program::Tarvendo,
     [](TempHome& home, auto&) { make_device(home.path() + "/PreScan.bat"); }, "Device I/O error",
     "0007:0003"},
    {"PipeWhereActivityLogGoes", Program::Ruskelby,
     [](TempHome& home, auto&) { make_fifo(home.path() + "/Activity.001"); }, "Device I/O error",
     "0002:0003"},
    {"LinkToADeviceWhereActivityLogGoes", Program::Ruskelby,
     [](TempHome& home, auto&) { link_to_dev_full(home.path() + "/Activity.001"); },
     "Device I/O error", "0002:0003"},
    {"PipeWhereTarvendosActivityLogGoes", Program::Tarvendo,
     [](TempHome& home, auto&) { make_fifo(home.path() + "/Activity.001"); }, "Device I/O error",
     "0002:0003"},
    {"PipeWhereErrorLogGoes", Program::Tarvendo,
     [](TempHome& home, auto&) {
       home.remove("ConfDesc.dat");
       make_fifo(home.path() + "/Error.log");
     },
     "Device I/O error", "0001:0001"},
    {"NameTooLong", Program::Tarvendo,
     [](TempHome& home, auto& env) {
       env["HOMEPATH"] = home.homepath() + std::string(300, 'H') + "/";
     },
     "Bad file name", "0003:0001"},
    {"SocketWhereConferenceFileIs", Program::Tarvendo,
     [](TempHome& home, auto&) {
       home.remove("ConfDesc.dat");
       put_socket(home.path() + "/ConfDesc.dat");
     },
     "Device I/O error", "0003:0001"},
    {"SocketWhereNodeFileIs", Program::Ruskelby,
     [](TempHome& home, auto&) {
       home.remove("NodeInfo.dat");
       put_socket(home.path() + "/NodeInfo.dat");
     },
     "Device I/O error", "0005:0001"},
    // Tarvendo holds the user file open when it creates the batch file; the
    // home's folder and Data stay open for the run (two handles).
    {"NoHandleForTheBatchFile", Program::Tarvendo, [](TempHome&, auto&) {}, "Too many files",
     "0007:0003", 6},
    // Ruskelby holds the user file open when it opens the activity log.
    {"NoHandleForTheActivityLog", Program::Ruskelby, [](TempHome&, auto&) {},
     "Path/File access error", "0002:0003", 6},
    {"NegativeNodeNumber", Program::Ruskelby, [](TempHome&, auto& env) { env["WCNODEID"] = "-1"; },
     "Bad record number", "0005:0005"},
};

INSTANTIATE_TEST_SUITE_P(Posix, RealFailureTest, ::testing::ValuesIn(kRealFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The failures no POSIX call gives for these files, through the seam.
struct SeamFailure {
  const char* name;
  Program program;
  std::function<void(FakeHost&)> spoil;
  std::string message;
  std::string location;
};

void PrintTo(const SeamFailure& failure, std::ostream* out) {
  *out << failure.name;
}

class SeamFailureTest : public ::testing::TestWithParam<SeamFailure> {};

TEST_P(SeamFailureTest, EndsWithTheFatalReportAndLogsNothing) {
  const SeamFailure& failure = GetParam();
  FakeHost host;
  HostDescription description = parse_description(kHost);
  host.files.put("BBS/ConfDesc.dat", conference_file(description));
  host.files.put("BBS/Data/AllUsers.dat", user_file(description));
  host.files.put("BBS/NodeInfo.dat", node_file(description));
  failure.spoil(host);

  int status = failure.program == Program::Tarvendo ? host.run(kTarvendoTexts, "1", run_tarvendo)
                                                    : host.run(kRuskelbyTexts, "1", run_ruskelby);

  EXPECT_EQ(status, kExitUnforeseenFailure) << host.terminal.written;
  EXPECT_NE(host.terminal.written.find(
                "\r\n" + report(failure.program, failure.message, failure.location) + "\r\n"),
            std::string::npos)
      << host.terminal.written;
  EXPECT_EQ(host.files.contents("BBS/Error.log"), "");
}

const SeamFailure kSeamFailures[] = {
    // The existence test opens nothing: the opening after it is refused.
    {"UserFileHeldByAnotherProgram", Program::Tarvendo,
     [](FakeHost& host) {
       host.files.fail("BBS/Data/AllUsers.dat", FileOperation::Open, FsError::ShareViolation);
     },
     "Permission denied", "0004:0003"},
    {"ActivityLogLockedByAnotherProgram", Program::Ruskelby,
     [](FakeHost& host) {
       host.files.fail("BBS/Activity.001", FileOperation::Open, FsError::ShareViolation);
     },
     "Permission denied", "0002:0003"},
    {"NoRoomForANewErrorLog", Program::Ruskelby,
     [](FakeHost& host) {
       host.environment.variables["WCNODEID"] = "2";  // nobody on node 2
       host.files.fail("BBS/Error.log", FileOperation::Open, FsError::DirectoryFull);
     },
     "Too many files", "0001:0003"},
    {"ExistenceTestRefused", Program::Tarvendo,
     [](FakeHost& host) {
       host.files.fail("BBS/ConfDesc.dat", FileOperation::Probe, FsError::AccessDenied);
     },
     "Path/File access error", "0003:0001"},
    {"FullDiskUnderErrorLog", Program::Tarvendo,
     [](FakeHost& host) {
       host.files.put("BBS/ConfDesc.dat", "");
       host.files.limit_space("BBS/Error.log", 0);
     },
     "Disk full", "0001:0006"},
    {"FullDiskUnderTheStatusWrite", Program::Ruskelby,
     [](FakeHost& host) {
       host.files.fail("BBS/Data/AllUsers.dat", FileOperation::Write, FsError::DiskFull);
     },
     "Disk full", "0004:0006"},
    {"UserFileReadFails", Program::Tarvendo,
     [](FakeHost& host) {
       host.files.fail("BBS/Data/AllUsers.dat", FileOperation::Read, FsError::DeviceError);
     },
     "Device I/O error", "0004:0005"},
    {"BadNameOfTheNodeFile", Program::Ruskelby,
     [](FakeHost& host) {
       host.files.fail("BBS/NodeInfo.dat", FileOperation::Probe, FsError::BadName);
     },
     "Bad file name", "0005:0001"},
    {"NoSharedOpening", Program::Tarvendo,
     [](FakeHost& host) {
       host.files.fail("BBS/ConfDesc.dat", FileOperation::Open, FsError::NoSharing);
     },
     "Advanced feature unavailable", "0003:0003"},
};

INSTANTIATE_TEST_SUITE_P(Seam, SeamFailureTest, ::testing::ValuesIn(kSeamFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bbs::testing
