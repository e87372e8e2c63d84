// No warning of a misfit user file on DOS: the run goes on as it does
// elsewhere, and the screen and the files are the same.
#include "user_file_warning.h"

namespace bbs {

void warn_of_misfit(const RunContext& context, const std::string& user_path,
                    std::uint64_t user_bytes, const std::string& conference_path,
                    std::uint64_t conference_bytes, const UserFileGeometry& geometry) {
  (void)context, (void)user_path, (void)user_bytes, (void)conference_path;
  (void)conference_bytes, (void)geometry;
}

}  // namespace bbs
