// The text files: appending from the end of the text, output replacing
// what was there, the buffer and the failures of writing.
#include "text_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "fakes.h"

namespace bbs {
namespace {

using testing::FakeHost;
using testing::FileOperation;

// Each test gets its own host with an empty store and terminal. Programs open paths with a
// backslash (BBS\log), while the fake host's files are set up and read back with a slash
// (BBS/log); both name the same file.
class TextFiles : public ::testing::Test {
 protected:
  TextFiles() : console(host.terminal), context(testing::context_for(host, console)) {}
  // Closes before reading back, because a log holds its entry until then; the returned bytes are
  // the whole file, with what was there before.
  std::string append_line(const std::string& before) {
    host.files.put("BBS/log", before);
    LogAppender file = open_text_for_append(context, "BBS\\log", Site::ActivityLog);
    write_line(file, {"line"});
    file.close();
    return host.files.contents("BBS/log");
  }
  // The order of these three matters: members are built as declared, the console takes the host's
  // terminal, and the context takes both.
  FakeHost host;
  StreamConsole console;
  RunContext context;
};

TEST_F(TextFiles, AppendingFollowsTheTextOrOverwritesItsEndMark) {
  // 200 bytes with the mark at offset 0. The search covers the last 128 bytes, from offset 72 on,
  // so this mark is not seen and the line goes to the end.
  std::string mark_far_back = "\x1a" + std::string(199, 'o');
  struct Case {
    std::string before;
    std::string after;
  };
  // In the fourth case the mark is at offset 3 and the line with its CR LF is 6 bytes, so offsets
  // 3 to 8 are replaced: the mark and 01234. The literal is split there because a hex escape would
  // take the digits after it as its own.
  for (const Case& c : {Case{"", "line\r\n"}, Case{"old\r\n", "old\r\nline\r\n"},
                        Case{"old\r\n\x1a", "old\r\nline\r\n"},
                        // The mark is overwritten; what lay beyond the new text stays.
                        Case{"old\x1a"
                             "0123456789",
                             "oldline\r\n56789"},
                        Case{mark_far_back, mark_far_back + "line\r\n"}}) {
    EXPECT_EQ(append_line(c.before), c.after) << c.before;
  }
}

TEST_F(TextFiles, AppendingCreatesAMissingFile) {
  LogAppender file = open_text_for_append(context, "BBS\\new", Site::ActivityLog);
  write_line(file, {"x"});
  file.close();
  EXPECT_EQ(host.files.contents("BBS/new"), "x\r\n");
}

TEST_F(TextFiles, OutputReplacesTheOldContent) {
  // Longer than the new text, so that a tail left from the old content would show.
  host.files.put("BBS/out", "a much longer old content\r\n");
  BatchWriter file = open_text_for_output(context, "BBS\\out", Site::BatchFile);
  write_line(file, {"new"});
  file.close();
  EXPECT_EQ(host.files.contents("BBS/out"), "new\r\n");
}

TEST_F(TextFiles, ZoneAdvanceInAFileAlwaysWritesItsBlanks) {
  BatchWriter file = open_text_for_output(context, "BBS\\out", Site::BatchFile);
  // Column 30 is 2 into its zone, so 12 blanks lead to 42.
  write_line(file, {std::string(30, 'a'), ZoneAdvance{}, "b"});
  // Column 75 is 5 into its zone, so 9 blanks lead to 84. A sink 80 wide would end the line here,
  // since 75 + 9 + 14 is over 80; a text file's width of 0 turns that rule off.
  write_line(file, {std::string(75, 'a'), ZoneAdvance{}, std::string(30, 'b')});
  file.close();
  EXPECT_EQ(host.files.contents("BBS/out"), std::string(30, 'a') + std::string(12, ' ') + "b\r\n" +
                                                std::string(75, 'a') + std::string(9, ' ') +
                                                std::string(30, 'b') + "\r\n");
}

TEST_F(TextFiles, ControlCharactersAreWrittenAsTheirBytesAndDoNotCountAsColumns) {
  BatchWriter file = open_text_for_output(context, "BBS\\out", Site::BatchFile);
  // Neither code moves the column, so the advance starts from column 0 and writes all 14 blanks;
  // counted a column a byte it would write 12.
  write_line(file, {"\a\x1e", ZoneAdvance{}, "x"});
  file.close();
  EXPECT_EQ(host.files.contents("BBS/out"), "\a\x1e" + std::string(14, ' ') + "x\r\n");
}

TEST_F(TextFiles, NothingIsWrittenBeforeTheBufferFillsOrTheFileCloses) {
  BatchWriter file = open_text_for_output(context, "BBS\\out", Site::BatchFile);
  write_line(file, {"short"});
  EXPECT_EQ(host.files.contents("BBS/out"), "");
  // With the 7 bytes already held, these 600 pass the 512 of the buffer, so a write happens before
  // the closing.
  write_line(file, {std::string(600, 'x')});
  EXPECT_GE(host.files.contents("BBS/out").size(), 512u);
  file.close();
  EXPECT_EQ(host.files.contents("BBS/out").size(), 7u + 602u);
}

TEST_F(TextFiles, ADiskThatFillsEndsTheRunWhenTheLineIsWrittenOut) {
  // The line takes 11 bytes with its end, far below the buffer size, so the full disk is met in
  // close and not in write_line.
  host.files.limit_space("BBS/out", 3);
  BatchWriter file = open_text_for_output(context, "BBS\\out", Site::BatchFile);
  write_line(file, {"@Echo Off"});
  EXPECT_THROW(file.close(), RunEnded);
  // The first number of the address follows the Site given at the opening: 0007 for the batch
  // file, 0001 for the error log, 0002 for the activity log.
  EXPECT_EQ(host.terminal.written, "\r\nDisk full in module TARVENDO at address 0007:0006\r\n");
  EXPECT_EQ(host.files.contents("BBS/out"), "") << "no half line";
}

// A full disk leaves no half entry for the next one to go on from.
TEST_F(TextFiles, AnEntryCutShortIsTakenBack) {
  struct Case {
    const char* name;
    std::string before;
  };
  // Over a mark, cutting the file back is not enough: the entry starts on the first of the two
  // marks, and the overwritten old tail must be put back too.
  for (const Case& c : {Case{"appended", "old\r\n"}, Case{"over a mark", "old\r\n\x1a\x1a"}}) {
    FakeHost fresh;
    StreamConsole out(fresh.terminal);
    RunContext in_fresh = testing::context_for(fresh, out);
    fresh.files.put("BBS/Error.log", c.before);
    fresh.files.limit_space("BBS/Error.log", 4);
    LogAppender file = open_text_for_append(in_fresh, "BBS\\Error.log", Site::ErrorLog);
    write_line(file, {"05:07 Ruskelby Version 1.2"});
    EXPECT_THROW(file.close(), RunEnded) << c.name;
    EXPECT_EQ(fresh.terminal.written, "\r\nDisk full in module TARVENDO at address 0001:0006\r\n")
        << c.name;
    EXPECT_EQ(fresh.files.contents("BBS/Error.log"), c.before) << c.name;
  }
}

// Where the file's end cannot be found, another node may have written
// after the cut line: the file is left as it is.
TEST_F(TextFiles, AnEntryCutShortStaysWhereItsEndIsNotKnown) {
  host.files.put("BBS/log", "old\r\n");
  host.files.limit_space("BBS/log", 2);
  LogAppender file = open_text_for_append(context, "BBS\\log", Site::ActivityLog);
  write_line(file, {"mine"});
  // Set after the opening has succeeded, so that the failure strikes during the closing. The two
  // bytes that fitted, "mi", then stay.
  host.files.fail("BBS/log", FileOperation::Size, FsError::DeviceError);
  EXPECT_THROW(file.close(), RunEnded);
  EXPECT_EQ(host.files.contents("BBS/log"), "old\r\nmi");
}

TEST_F(TextFiles, RefusedOpeningsReadByTheirKind) {
  struct Case {
    const char* name;  // in the home
    FsError error;
    bool log;  // opened for appending, else created new for output
    const char* words;
  };
  // The same error reads differently by the way of opening: with no free handle, output says "Too
  // many files" but a log says "Path/File access error".
  for (const Case& c : {Case{"out", FsError::NoFreeHandle, false, "Too many files"},
                        Case{"log", FsError::NoFreeHandle, true, "Path/File access error"},
                        Case{"dir", FsError::DirectoryFull, false, "Too many files"},
                        // No room to create the file: the directory is full,
                        // whatever the system calls it.
                        Case{"new", FsError::DiskFull, false, "Too many files"}}) {
    FakeHost fresh;
    StreamConsole out(fresh.terminal);
    RunContext in_fresh = testing::context_for(fresh, out);
    fresh.files.fail(std::string("BBS/") + c.name, FileOperation::Open, c.error);
    std::string path = std::string("BBS\\") + c.name;
    if (c.log) {
      EXPECT_THROW(open_text_for_append(in_fresh, path, Site::ActivityLog), RunEnded) << c.name;
    } else {
      EXPECT_THROW(open_text_for_output(in_fresh, path, Site::BatchFile), RunEnded) << c.name;
    }
    EXPECT_NE(fresh.terminal.written.find(c.words), std::string::npos) << c.name;
  }
}

// Another node's line that arrives between the opening and the closing
// stays, and this one follows it: the end is taken when the line is written.
TEST_F(TextFiles, AnAppendGoesToTheEndAsItIsWhenTheEntryIsWritten) {
  host.files.put("BBS/log", "old\r\n");
  LogAppender file = open_text_for_append(context, "BBS\\log", Site::ActivityLog);
  write_line(file, {"mine"});
  // Stands for the other node's write while this log is open. The end moves from offset 5 to 13;
  // an entry put at the end seen on opening would cover "theirs".
  host.files.put("BBS/log", "old\r\ntheirs\r\n");
  file.close();
  EXPECT_EQ(host.files.contents("BBS/log"), "old\r\ntheirs\r\nmine\r\n");
}

TEST_F(TextFiles, AnEntryIsAppendedInOneWriteHoweverLong) {
  LogAppender file = open_text_for_append(context, "BBS\\log", Site::ErrorLog);
  // Three lines of 302 bytes make 906, more than the 512 at which a batch file would write out a
  // piece.
  for (int i = 0; i < 3; ++i) write_line(file, {std::string(300, 'x')});
  int writes = host.files.writes();
  file.close();
  EXPECT_EQ(host.files.writes() - writes, 1);
  EXPECT_EQ(host.files.contents("BBS/log").size(), 3u * 302u);
}

TEST_F(TextFiles, AFailedAppendLeavesNoEmptyFileItCreated) {
  struct Case {
    const char* name;
    // No value means the file is absent before the opening; an empty string means it exists with
    // nothing in it. Just the first may be removed after a failure.
    std::optional<std::string> before;
    std::size_t space;
    bool left;
  };
  // In the second case two bytes get in, are taken back, and the file, empty again, is removed. In
  // the third the log was there before, so it stays though empty.
  for (const Case& c : {Case{"created, nothing written", std::nullopt, 0, false},
                        Case{"created, part written", std::nullopt, 2, false},
                        Case{"there before, empty", "", 0, true}}) {
    FakeHost fresh;
    StreamConsole out(fresh.terminal);
    RunContext in_fresh = testing::context_for(fresh, out);
    if (c.before) fresh.files.put("BBS/Activity.001", *c.before);
    fresh.files.limit_space("BBS/Activity.001", c.space);
    LogAppender file = open_text_for_append(in_fresh, "BBS\\Activity.001", Site::ActivityLog);
    write_line(file, {"line"});
    EXPECT_THROW(file.close(), RunEnded) << c.name;
    EXPECT_NE(fresh.terminal.written.find("Disk full in module TARVENDO at address 0002:0006"),
              std::string::npos)
        << c.name;
    EXPECT_EQ(fresh.files.exists("BBS/Activity.001"), c.left) << c.name;
  }
}

TEST(EndOfText, TheFirstMarkAmongTheLastBytesElseTheEnd) {
  EXPECT_EQ(end_of_text("abc", 10, 13), 13u);
  // The marks lie at offsets 11 and 13 of the file, and the first one counts. The literal is split
  // because the b would otherwise be read as part of the hex escape.
  EXPECT_EQ(end_of_text("a\x1a"
                        "b\x1a",
                        10, 14),
            11u);
}

}  // namespace
}  // namespace bbs
