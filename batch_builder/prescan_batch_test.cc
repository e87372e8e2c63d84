// The names a batch line may carry, the batch file's operations and the run
// record, on a memory file system.
#include "prescan_batch.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace bbs {
namespace {

using testing::FakeHost;
using testing::FileOperation;
using testing::Transfer;

// The scan's quick judgement and the worded one agree on every name.
bool may_stand(std::string_view name) {
  bool worded = batch_line_refusal(name).empty();
  EXPECT_EQ(name_may_stand_in_batch_line(name), worded) << name;
  return worded;
}

TEST(BatchLineNames, EveryByteIsJudgedAlikeByBothTests) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string name = "Ann" + std::string(1, static_cast<char>(byte));
    may_stand(name);
    may_stand(std::string(110, 'N') + name.back());
    may_stand(std::string(111, 'N') + name.back());
  }
}

TEST(BatchLineNames, RefuseControlCharactersAndTheInterpretersSpecialCharacters) {
  for (const char* name :
       {"A<B", "A>B", "A|B", "100%", "X & DEL *.*", "A^B", "Tab\tName", "\x1b[2J", "\x7f\x01"}) {
    EXPECT_FALSE(may_stand(name)) << name;
  }
  EXPECT_FALSE(may_stand(std::string("A\0B", 3)));
  for (const char* name : {"", "Ann Smith", "O'Brien", "J. \"Jo\" Doe", "\x80\xff"}) {
    EXPECT_TRUE(may_stand(name)) << name;
  }
}

// "TomCat " and " /PreScan" take 16 of the 127 bytes that a batch line holds.
TEST(BatchLineNames, RefuseANameWhoseRequestLineWouldBeCut) {
  EXPECT_TRUE(may_stand(std::string(111, 'N')));
  EXPECT_FALSE(may_stand(std::string(112, 'N')));
  EXPECT_EQ(batch_line_refusal(std::string(200, 'N')),
            "its request line would be 216 bytes, over the 127 that a batch line holds");
  EXPECT_EQ(batch_line_refusal("A%B"), "holds '%', which a batch file cannot carry");
  EXPECT_EQ(batch_line_refusal("A\tB"), "holds control code 9, which a batch file cannot carry");
}

class Batch : public ::testing::Test {
 protected:
  Batch() : console(host.terminal), context(testing::context_for(host, console)) {}
  // As the run does it: the lines written out, the run record, then the move.
  void put_in_place(PreScanBatch& batch) {
    batch.write_out();
    LogAppender run_record = record_prescan_run(context, 1);
    batch.put_in_place(run_record);
  }
  FakeHost host;
  StreamConsole console;
  RunContext context;
};

TEST_F(Batch, TwoRequestsMakeA65ByteFile) {
  PreScanBatch batch = PreScanBatch::create(context);
  batch.add_request(RecordText("0123456789"));
  batch.add_request(RecordText("01234567"));
  put_in_place(batch);
  EXPECT_EQ(host.files.contents("BBS/PreScan.bat").size(), 65u);
}

// Nobody sees the file while it is written under its own name, so it goes
// in pieces of 64 KiB, each a round trip on a network share: thousands of
// lines of 36 bytes in a few writes, every byte where it belongs. A platform
// with little memory (DOS) makes the pieces smaller.
TEST_F(Batch, ThousandsOfLinesGoInAFewWrites) {
  struct Case {
    int requests;
    std::size_t most_writes;
    std::size_t largest_write = SIZE_MAX;
  };
  for (const Case& c : {Case{1, 1}, Case{1000, 1}, Case{1820, 1}, Case{1821, 2}, Case{6333, 4},
                        Case{1000, 5, 8192}}) {
    FakeHost fresh;
    fresh.files.limits.largest_write = c.largest_write;
    StreamConsole out(fresh.terminal);
    RunContext run = testing::context_for(fresh, out);
    std::string expected = "@Echo Off\r\n";
    PreScanBatch batch = PreScanBatch::create(run);
    for (int i = 1; i <= c.requests; ++i) {
      std::string name = "User " + std::string(13 - std::to_string(i).size(), '0') +
                         std::to_string(i);  // 18 bytes
      batch.add_request(RecordText(name));
      expected += "TomCat " + name + " /PreScan\r\n";
    }
    batch.write_out();
    LogAppender run_record = record_prescan_run(run, 1);
    batch.put_in_place(run_record);
    ASSERT_EQ(fresh.files.contents("BBS/PreScan.bat"), expected) << c.requests;
    std::size_t writes = 0;
    for (const Transfer& t : fresh.files.transfers()) {
      if (t.path.find("PreScan.new") == std::string::npos || t.bytes.empty()) continue;
      ++writes;
      EXPECT_LE(t.count, std::min(BatchWriter::kLargePiece, c.largest_write)) << c.requests;
    }
    EXPECT_GE(writes, 1u);
    EXPECT_LE(writes, c.most_writes) << c.requests << " requests, " << expected.size() << " bytes";
  }
}

// The file is written beside PreScan.bat; the old one is gone from the
// creation on, and the new one is there only once it is whole.
TEST_F(Batch, IsWrittenBesideItsNameAndMovedIntoPlaceWhenClosed) {
  host.files.put("BBS/PreScan.bat", "old");
  PreScanBatch batch = PreScanBatch::create(context);
  EXPECT_FALSE(host.files.exists("BBS/PreScan.bat"));
  batch.add_request(RecordText("Ann"));
  EXPECT_FALSE(host.files.exists("BBS/PreScan.bat"));
  put_in_place(batch);
  EXPECT_EQ(host.files.contents("BBS/PreScan.bat"), "@Echo Off\r\nTomCat Ann /PreScan\r\n");
  EXPECT_FALSE(host.files.exists("BBS/PreScan.new"));
}

TEST_F(Batch, DiscardLeavesNoBatchFile) {
  host.files.put("BBS/PreScan.bat", "old");
  PreScanBatch batch = PreScanBatch::create(context);
  batch.discard();
  EXPECT_FALSE(host.files.exists("BBS/PreScan.bat"));
  EXPECT_FALSE(host.files.exists("BBS/PreScan.new"));
}

TEST_F(Batch, ASecondRunWhileOneWritesIsRefusedAndTheFirstGoesOn) {
  PreScanBatch first = PreScanBatch::create(context);
  first.add_request(RecordText("Ann"));
  EXPECT_THROW(PreScanBatch::create(context), RunEnded);
  EXPECT_EQ(host.terminal.written,
            "\r\nPermission denied in module TARVENDO at address 0007:0003\r\n");
  put_in_place(first);
  EXPECT_EQ(host.files.contents("BBS/PreScan.bat"), "@Echo Off\r\nTomCat Ann /PreScan\r\n");
  // Once the first is done, the next run writes as usual.
  PreScanBatch next = PreScanBatch::create(context);
  next.discard();
  EXPECT_FALSE(host.files.exists("BBS/PreScan.bat"));
}

TEST_F(Batch, ABatchFileThatAnotherProgramRemovedFirstCountsAsRemoved) {
  PreScanBatch batch = PreScanBatch::create(context);
  host.files.fail("BBS/PreScan.new", FileOperation::Remove, FsError::FileNotFound);
  batch.discard();
  EXPECT_EQ(host.terminal.written, "");
}

TEST_F(Batch, ABatchFileHeldByAnotherProgramEndsTheRunAndKeepsTheOldOne) {
  host.files.put("BBS/PreScan.bat", "old");
  host.files.fail("BBS/PreScan.new", FileOperation::Open, FsError::ShareViolation);
  EXPECT_THROW(PreScanBatch::create(context), RunEnded);
  EXPECT_EQ(host.terminal.written,
            "\r\nPermission denied in module TARVENDO at address 0007:0003\r\n");
  EXPECT_EQ(host.files.contents("BBS/PreScan.bat"), "old");
}

TEST_F(Batch, AFailedMoveIntoPlaceLeavesNoBatchFile) {
  PreScanBatch batch = PreScanBatch::create(context);
  host.files.fail("BBS/PreScan.new", FileOperation::Rename, FsError::AccessDenied);
  EXPECT_THROW(put_in_place(batch), RunEnded);
  EXPECT_EQ(host.terminal.written,
            "\r\nPath/File access error in module TARVENDO at address 0007:0007\r\n");
}

// A move into place that fails takes the run record back, so that the
// run leaves neither a batch nor a line that claims one; the log's older
// entries and an end-of-text mark stay, and a log the run created goes.
TEST_F(Batch, AFailedMoveIntoPlaceTakesTheRunRecordBack) {
  for (const char* before : {"", "earlier\r\n", "earlier\r\n\x1a"}) {
    FakeHost fresh;
    StreamConsole out(fresh.terminal);
    RunContext run = testing::context_for(fresh, out);
    if (*before) fresh.files.put("BBS/Activity.001", before);
    PreScanBatch batch = PreScanBatch::create(run);
    batch.add_request(RecordText("Ann"));
    batch.write_out();
    fresh.files.fail("BBS/PreScan.new", FileOperation::Rename, FsError::ShareViolation);
    {
      LogAppender run_record = record_prescan_run(run, 1);
      EXPECT_THROW(batch.put_in_place(run_record), RunEnded);
    }
    EXPECT_NE(
        fresh.terminal.written.find("Permission denied in module TARVENDO at address 0007:0007"),
        std::string::npos);
    EXPECT_FALSE(fresh.files.exists("BBS/PreScan.bat"));
    if (*before)
      EXPECT_EQ(fresh.files.contents("BBS/Activity.001"), before);
    else
      EXPECT_FALSE(fresh.files.exists("BBS/Activity.001"));
  }
}

// A tree DOS wrote may hold both spellings: the new batch takes the exact
// one's place, and no other is left for cron to run.
TEST_F(Batch, EverySpellingOfTheOldBatchFileGoes) {
  host.files.put("BBS/PreScan.bat", "old");
  host.files.put("BBS/PRESCAN.BAT", "older");
  PreScanBatch batch = PreScanBatch::create(context);
  EXPECT_FALSE(host.files.exists("BBS/PreScan.bat"));
  EXPECT_FALSE(host.files.exists("BBS/PRESCAN.BAT"));
  batch.add_request(RecordText("Ann"));
  put_in_place(batch);
  EXPECT_EQ(host.files.contents("BBS/PreScan.bat"), "@Echo Off\r\nTomCat Ann /PreScan\r\n");
  EXPECT_FALSE(host.files.exists("BBS/PRESCAN.BAT"));
}

TEST_F(Batch, AnOldBatchFileTheRunMayNotReplaceStopsItAndStays) {
  host.files.put("BBS/PreScan.bat", "old");
  host.files.fail("BBS/PreScan.bat", FileOperation::TakePlace, FsError::AccessDenied);
  EXPECT_THROW(PreScanBatch::create(context), RunEnded);
  EXPECT_EQ(host.terminal.written,
            "\r\nPath/File access error in module TARVENDO at address 0007:0003\r\n");
  EXPECT_EQ(host.files.contents("BBS/PreScan.bat"), "old");
  EXPECT_FALSE(host.files.exists("BBS/PreScan.new"));
}

// Another put a file of its own at the name meanwhile: it is neither moved
// into place nor removed.
TEST_F(Batch, AnotherFileAtTheNameIsNotMovedIntoPlace) {
  PreScanBatch batch = PreScanBatch::create(context);
  batch.add_request(RecordText("Ann"));
  batch.write_out();
  host.files.put("BBS/PreScan.new", "echo theirs");
  EXPECT_THROW(put_in_place(batch), RunEnded);
  EXPECT_EQ(host.terminal.written,
            "\r\nPermission denied in module TARVENDO at address 0007:0007\r\n");
  EXPECT_FALSE(host.files.exists("BBS/PreScan.bat"));
  EXPECT_EQ(host.files.contents("BBS/PreScan.new"), "echo theirs");
}

TEST_F(Batch, TheRunRecordKeepsCallersPlural) {
  record_prescan_run(context, 1);
  record_prescan_run(context, 12);
  EXPECT_EQ(host.files.contents("BBS/Activity.001"),
            "      * PreScanned TomCat Packets Requested by 1 Callers\r\n"
            "      * PreScanned TomCat Packets Requested by 12 Callers\r\n");
}

}  // namespace
}  // namespace bbs
