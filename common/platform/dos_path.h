// DOS paths on a case-sensitive file system: backslashes are separators, and
// a component that does not exist under its exact name is found among its
// directory's entries regardless of case, as DOS would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace bbs {

struct ResolvedPath {
  FsError error = FsError::None;  // PathNotFound when a directory part is missing
  std::string native;             // the path to use; a missing file keeps its spelling
};

ResolvedPath resolve_dos_path(std::string_view dos_path);

// For case-sensitive systems, beside resolve_dos_path: the path as the
// system spells it when every name is there as given (backslashes made
// slashes), and the resolution of a path just looked at under that spelling
// and not found there, which spares the look again.
std::string with_slashes(std::string_view dos_path);
ResolvedPath resolve_dos_path_not_there(std::string_view dos_path);

// Every entry of the path's directory whose name matches its last name
// regardless of case, the one resolve_dos_path finds first; empty when none
// does (or a directory part is missing). For case-sensitive systems.
std::vector<std::string> dos_spellings(std::string_view dos_path);

}  // namespace bbs
