// PreScan.bat, the batch file of TomCat commands that a run leaves in the
// home directory, and the run record in the node's activity log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run_context.h"
#include "text_file.h"

namespace bbs {

// Whether a user's name may stand in a batch line: no control character,
// nothing the command interpreter would take as redirection, a pipe, a
// variable, a second command or an escape, and a line short enough that the
// interpreter does not cut it.
bool name_may_stand_in_batch_line(std::string_view name);
// Why the name may not stand there, in words; empty when it may.
std::string batch_line_refusal(std::string_view name);

// The longest line the command interpreter reads whole.
constexpr std::size_t kLongestBatchLine = 127;

// The batch file is written under a name of its own beside PreScan.bat and
// moved into place whole, so that the command interpreter never finds half
// of it, and a link at PreScan.bat is replaced, not written through. The
// file being written is held in the compatibility mode: a second run in the same home is
// refused while it is open. One left by a run that was killed holds nobody
// out and is taken over by the next run.
class PreScanBatch {
 public:
  // Creates the file, removes the PreScan.bat of an earlier run and writes
  // the first line.
  static PreScanBatch create(const RunContext& context);
  PreScanBatch(const PreScanBatch&) = delete;
  PreScanBatch& operator=(const PreScanBatch&) = delete;
  // A run that ends before close or discard leaves no batch file.
  ~PreScanBatch();

  // "TomCat " + name + " /PreScan".
  void add_request(std::string_view name);
  // Writes out every line and moves the file into place as PreScan.bat.
  void close();
  // In place of close: removes what was written; no PreScan.bat is left.
  void discard();

 private:
  PreScanBatch(const RunContext& context, std::string writing_path, std::string path, TextFile file)
      : context_(&context),
        writing_path_(std::move(writing_path)),
        path_(std::move(path)),
        file_(std::move(file)) {}

  const RunContext* context_;
  std::string writing_path_;
  std::string path_;
  TextFile file_;
  bool finished_ = false;
};

// Appends the line that says how many users asked to this node's activity
// log; only for a count of 1 or more.
void record_prescan_run(const RunContext& context, float request_count);

// The lines of the batch file and of the run record, to any sink: the files
// themselves, or the screen of a dry run.
void write_batch_start(LineSink& sink);
void write_request(LineSink& sink, std::string_view name);
void write_run_record(LineSink& sink, float request_count);

}  // namespace bbs
