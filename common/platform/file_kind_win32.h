// Whether a file that a Windows opening found may be used as the opening
// asks: the check between CreateFile and the first byte written.
#pragma once

#include <windows.h>

#include "failure.h"
#include "opening.h"

namespace bbs {

// A device or a pipe is never used (DeviceError), a folder never (AccessDenied).
// A name the run writes into anew (a log, the batch file) is opened without
// following a reparse point, so one found there is the link itself, and it
// must be a plain file of one link (AccessDenied otherwise).
FsError opened_file_kind(DWORD file_type, const BY_HANDLE_FILE_INFORMATION& info, Opening opening);

}  // namespace bbs
