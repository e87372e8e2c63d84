// The figures of a user file that does not fit, told to the operator.
#include "user_file_warning.h"

#include <cstdio>

#include "operator_note.h"

namespace bbs {

void warn_of_misfit(const RunContext& context, const std::string& user_path,
                    std::uint64_t user_bytes, const std::string& conference_path,
                    std::uint64_t conference_bytes, const UserFileGeometry& geometry) {
  double over = static_cast<double>(user_bytes) -
                static_cast<double>(geometry.user_count) * geometry.record_length;
  if (over < 1) return;
  char length[32];
  std::snprintf(length, sizeof length, "%.6g", static_cast<double>(geometry.record_length));
  FileSystem& files = *context.platform.files;
  warn_operator(context,
                "warning: " + printable_path(files.shown_path(user_path)) + " holds " +
                    std::to_string(user_bytes) + " bytes, not a whole number of user records of " +
                    length + " bytes, the length that the " + std::to_string(conference_bytes) +
                    " bytes of " + printable_path(files.shown_path(conference_path)) + " give (" +
                    std::to_string(static_cast<long long>(geometry.user_count)) + " records and " +
                    std::to_string(static_cast<long long>(over)) +
                    " bytes over); the names read may be wrong");
}

}  // namespace bbs
