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

class PreScanBatch {
 public:
  // Creates home directory + "PreScan.bat" (emptied if it exists), kept from
  // other writers while open, and writes its first line.
  static PreScanBatch create(const RunContext& context);

  // "TomCat " + name + " /PreScan".
  void add_request(std::string_view name);
  void close();
  // After close: removes the file.
  void discard();

 private:
  PreScanBatch(const RunContext& context, std::string path, TextFile file)
      : context_(&context), path_(std::move(path)), file_(std::move(file)) {}

  const RunContext* context_;
  std::string path_;
  TextFile file_;
};

// Appends the line that says how many users asked to this node's activity
// log; only for a count of 1 or more.
void record_prescan_run(const RunContext& context, float request_count);

}  // namespace bbs
