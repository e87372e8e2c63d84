// The account of the latest failure on a Windows machine, and how long
// another program's passing hold is waited out before it counts as one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dos_path.h"
#include "passing_lock.h"
#include "platform.h"

namespace bbs {

// Keeps the system's account of a failure beside the kind it reports.
struct FailureNotes {
  SystemAccount latest;
  FsError noted(DWORD code, const std::string& native);
  FsError noted(FsError kind, const std::string& native, const char* reason);
  FsError last_error(const std::string& native);
  FsError unresolved(const ResolvedPath& resolved, std::string_view path);
};

// How long a share mode or a byte-range lock of another program is waited
// out: not at all until the run says so.
struct LockWaits {
  HostWaitTimer timer;
  std::uint32_t limit_ms = 0;
  // The attempt made again while it fails with ShareViolation; the time
  // waited goes into the account of a wait that ran out.
  FsError waited(FailureNotes& notes, const std::function<FsError()>& attempt);
};

}  // namespace bbs
