// PreScan.bat, the batch file of TomCat commands that a run leaves in the
// home directory, and the run record in the node's activity log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "record_line.h"
#include "run_context.h"
#include "text_file.h"

namespace bbs {

// Why a user's name may not stand in a batch line, in words; empty when it
// may: no control character, nothing the command interpreter would take as
// redirection, a pipe, a variable, a second command or an escape, and a line
// short enough that the interpreter does not cut it.
std::string batch_line_refusal(std::string_view name);
// The same judgement in one pass and without the words, for every user who
// asked: batch_line_refusal(name) is empty exactly when this is true.
bool name_may_stand_in_batch_line(std::string_view name);

// The longest line the command interpreter reads whole.
constexpr std::size_t kLongestBatchLine = 127;

// The batch file is written under a name of its own beside PreScan.bat and
// moved into place whole, so that the command interpreter never finds half
// of it, and a link at PreScan.bat is replaced, not written through. The
// file being written is created new and held in the compatibility mode: a
// second run in the same home is refused while it is open. One left by a run
// that was killed, or put there by anybody else, is removed and never
// written through or moved into place.
class PreScanBatch {
 public:
  // Creates the file, removes the PreScan.bat of an earlier run (under
  // every spelling DOS reads as that name) and writes the first line. The
  // new file takes the old one's mode and group; an old one that the run may
  // not write stops it, left as it is.
  static PreScanBatch create(const RunContext& context);
  PreScanBatch(const PreScanBatch&) = delete;
  PreScanBatch& operator=(const PreScanBatch&) = delete;
  // The file passes to the new owner; the old one leaves it alone.
  PreScanBatch(PreScanBatch&& other) noexcept
      : context_(other.context_),
        writing_path_(std::move(other.writing_path_)),
        path_(std::move(other.path_)),
        file_(std::move(other.file_)),
        finished_(other.finished_) {
    other.finished_ = true;
  }
  // A run that ends before put_in_place or discard leaves no batch file.
  ~PreScanBatch();

  // "TomCat " + name + " /PreScan".
  void add_request(const RecordText& name);
  // Writes out every line, once the scan is done: a full disk ends the run
  // before its outcome is shown or recorded.
  void write_out();
  // Moves the file, its lines written out, into place as PreScan.bat, while
  // its name still holds the file this run wrote, then closes the run's
  // record. When the move fails the record is taken back: the run leaves
  // neither a batch nor a line that claims one.
  void put_in_place(LogAppender& run_record);
  // In place of put_in_place: removes what was written; no PreScan.bat is left.
  void discard();

 private:
  PreScanBatch(const RunContext& context, std::string writing_path, std::string path,
               BatchWriter file)
      : context_(&context),
        writing_path_(std::move(writing_path)),
        path_(std::move(path)),
        file_(std::move(file)) {}

  const RunContext* context_;
  std::string writing_path_;
  std::string path_;
  BatchWriter file_;
  bool finished_ = false;
};

// Appends the line that says how many users asked to this node's activity
// log; only for a count of 1 or more. The log is left open, for
// put_in_place to close or to take the line back.
LogAppender record_prescan_run(const RunContext& context, float request_count);

// The lines of the batch file and of the run record, to any sink: the files
// themselves, or the screen of a dry run.
void write_batch_start(LineSink& sink);
void write_request(LineSink& sink, const RecordText& name);
void write_run_record(LineSink& sink, float request_count);

}  // namespace bbs
