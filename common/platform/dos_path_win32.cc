// On Windows the programs' paths are the system's own: drive letters,
// backslashes and names in any case need no translation.
#include <string>

#include "dos_path.h"

namespace bbs {

ResolvedPath resolve_dos_path(std::string_view dos_path) {
  ResolvedPath result;
  // A zero byte would cut the name short where the system reads it.
  if (dos_path.find('\0') != std::string_view::npos) {
    result.error = FsError::BadName;
    return result;
  }
  result.native = std::string(dos_path);
  return result;
}

}  // namespace bbs
