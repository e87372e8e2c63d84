#include "prescan_batch.h"

#include <algorithm>
#include <array>

#include "activity_log.h"
#include "record_line.h"
#include "stops.h"

namespace bbs {

namespace {

constexpr std::string_view kRequestStart = "TomCat ";
constexpr std::string_view kRequestEnd = " /PreScan";

// Every byte but a control code and what the command interpreter would take
// as redirection, a pipe, a variable, a second command or an escape; a table,
// since every name that asked is looked at byte by byte.
constexpr std::array<bool, 256> kCarriedByBatchLine = [] {
  std::array<bool, 256> carried{};
  for (std::size_t byte = 32; byte < carried.size(); ++byte) carried[byte] = true;
  for (char c : std::string_view("<>|%&^")) carried[static_cast<unsigned char>(c)] = false;
  return carried;
}();

bool carried_by_batch_line(char c) {
  return kCarriedByBatchLine[static_cast<unsigned char>(c)];
}

}  // namespace

std::string batch_line_refusal(std::string_view name) {
  for (char c : name) {
    if (carried_by_batch_line(c)) continue;
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32)
      return "holds control code " + std::to_string(byte) + ", which a batch file cannot carry";
    return std::string("holds '") + c + "', which a batch file cannot carry";
  }
  std::size_t length = kRequestStart.size() + name.size() + kRequestEnd.size();
  if (length > kLongestBatchLine)
    return "its request line would be " + std::to_string(length) + " bytes, over the " +
           std::to_string(kLongestBatchLine) + " that a batch line holds";
  return "";
}

// One pass over the name, for every user who asked; the words of a refusal
// are for the few.
bool name_may_stand_in_batch_line(std::string_view name) {
  std::size_t length = kRequestStart.size() + name.size() + kRequestEnd.size();
  return length <= kLongestBatchLine &&
         std::all_of(name.begin(), name.end(), carried_by_batch_line);
}

PreScanBatch PreScanBatch::create(const RunContext& context) {
  FileSystem& files = *context.platform.files;
  std::string writing_path = context.home_path + "PreScan.new";
  std::string name = context.home_path + "PreScan.bat";
  // A DOS tree's PRESCAN.BAT keeps its name; a second spelling beside it
  // would be a stale batch that cron could run.
  std::vector<std::string> spellings = files.spellings(name);
  // With none there, the move into place finds the spelling the name has
  // by then.
  std::string path = spellings.empty() ? name : spellings.front();
  BatchWriter file = open_text_for_output(context, writing_path, Site::BatchFile);
  PreScanBatch batch(context, std::move(writing_path), std::move(path), std::move(file));
  // The first spelling, the one replaced, lends its mode last.
  for (auto old = spellings.rbegin(); old != spellings.rend(); ++old) {
    if (FsError error = batch.file_.take_place_of(*old); error != FsError::None)
      unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Output),
                              {Site::BatchFile, Step::Open});
  }
  // From here on the batch file of an earlier run is gone, as if emptied.
  for (const std::string& old : spellings) {
    if (FsError error = files.remove(old); !file_gone_after_removal(error))
      unforeseen_failure_stop(context, failure_of_removal(error), {Site::BatchFile, Step::Open});
  }
  // Nobody sees the file under its writing name: it may go in large pieces,
  // as large as the platform's memory lets them.
  batch.file_.write_in_pieces_of(
      std::min(BatchWriter::kLargePiece, files.transfer_limits().largest_write));
  write_batch_start(batch.file_);
  return batch;
}

PreScanBatch::~PreScanBatch() {
  if (finished_) return;
  // Unless the name is known to hold another's file now, it holds this one.
  bool ours = false;
  if (file_.still_named(writing_path_, &ours) != FsError::None || ours)
    (void)context_->platform.files->remove(writing_path_);  // best effort, on the way out
  file_.abandon();
}

void PreScanBatch::add_request(const RecordText& name) {
  write_request(file_, name);
}

void PreScanBatch::write_out() {
  file_.write_out();
}

// Moved while still held, so that no other run can take the file over
// between the last line and the move. A name that holds another file now
// (another run, or another user, put it there) is left to it.
void PreScanBatch::put_in_place(LogAppender& run_record) {
  bool ours = false;
  FsError error = file_.still_named(writing_path_, &ours);
  if (error == FsError::None && !ours) {
    finished_ = true;
    error = FsError::ShareViolation;
  }
  if (error == FsError::None) error = context_->platform.files->rename(writing_path_, path_);
  if (error != FsError::None) {
    run_record.take_back_written();
    unforeseen_failure_stop(*context_, failure_of_removal(error), {Site::BatchFile, Step::Close});
  }
  finished_ = true;
  file_.close();
  run_record.close();
}

// Removed while still held, for the same reason.
void PreScanBatch::discard() {
  if (FsError error = context_->platform.files->remove(writing_path_);
      !file_gone_after_removal(error))
    unforeseen_failure_stop(*context_, failure_of_removal(error), {Site::BatchFile, Step::Remove});
  finished_ = true;
  file_.abandon();
}

LogAppender record_prescan_run(const RunContext& context, float request_count) {
  LogAppender log = open_activity_log(context);
  write_run_record(log, request_count);
  log.write_out();
  return log;
}

void write_batch_start(LineSink& sink) {
  write_line(sink, {"@Echo Off"});
}

void write_request(LineSink& sink, const RecordText& name) {
  static const RecordLine request({kRequestStart}, {kRequestEnd});
  request.write(sink, name);
}

void write_run_record(LineSink& sink, float request_count) {
  write_line(sink, {"      * PreScanned TomCat Packets Requested by", NumberItem{request_count},
                    "Callers"});
}

}  // namespace bbs
