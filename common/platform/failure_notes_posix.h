// The account of the latest failure on a POSIX machine: the kind the run
// reports, the path as the system sees it and the system's own words.
#pragma once

#include <string>
#include <string_view>

#include "dos_path.h"
#include "platform.h"
#include "walk_posix.h"

namespace bbs {

// The path as the system sees it from the run's working directory.
std::string absolute_path(const std::string& native);

// Keeps the system's account of a failure beside the kind it reports.
struct FailureNotes {
  SystemAccount latest;
  FsError noted(FsError kind, const std::string& native, const char* reason);
  FsError noted(int code, const std::string& native);
  // A path that could not be resolved: its text as the system would get it.
  FsError unresolved(const ResolvedPath& resolved, std::string_view path);
  // What is at the name is not a plain file.
  FsError not_plain(FsError kind, const std::string& native);
  // The walk to the place's folder failed, or its rule refused a link.
  FsError unreached(const Place& place);
};

}  // namespace bbs
