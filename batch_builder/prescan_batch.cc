#include "prescan_batch.h"

#include "activity_log.h"
#include "stops.h"

namespace bbs {

bool name_may_stand_in_batch_line(std::string_view name) {
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32) return false;
    switch (c) {
      case '<':
      case '>':
      case '|':
      case '%':
      case '&':
      case '^':
        return false;
      default:
        break;
    }
  }
  return true;
}

PreScanBatch PreScanBatch::create(const RunContext& context) {
  std::string path = context.home_path + "PreScan.bat";
  TextFile file = open_text_for_output(context, path, Site::BatchFile, OpenShare::Compatibility);
  write_line(file, {"@Echo Off"});
  return PreScanBatch(context, std::move(path), std::move(file));
}

void PreScanBatch::add_request(std::string_view name) {
  write_line(file_, {"TomCat ", name, " /PreScan"});
}

void PreScanBatch::close() {
  file_.close();
}

void PreScanBatch::discard() {
  if (FsError error = context_->platform.files->remove(path_); !removed(error))
    unforeseen_failure_stop(*context_, failure_of_removal(error), {Site::BatchFile, Step::Remove});
}

void record_prescan_run(const RunContext& context, float request_count) {
  TextFile log = open_activity_log(context);
  write_line(log, {"      * PreScanned TomCat Packets Requested by", NumberItem{request_count},
                   "Callers"});
  log.close();
}

}  // namespace bbs
