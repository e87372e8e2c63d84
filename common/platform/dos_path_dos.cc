// On DOS the programs' paths are the system's own: DOS reads a name in any
// case itself, and backslashes are its separators.
#include <string>

#include "dos_path.h"

namespace bbs {

ResolvedPath resolve_dos_path(std::string_view dos_path) {
  ResolvedPath result;
  // A zero byte would cut the name short; a wild card would make it a
  // search for any name that matches.
  if (dos_path.find_first_of(std::string_view("\0*?", 3)) != std::string_view::npos) {
    result.error = FsError::BadName;
    return result;
  }
  result.native = std::string(dos_path);
  return result;
}

}  // namespace bbs
