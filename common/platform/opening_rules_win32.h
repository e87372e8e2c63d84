// The rules by which a Windows machine opens a name: the access and share
// mode of each kind of opening, and what an opening refuses.
#pragma once

#include <memory>
#include <string>

#include "failure_notes_win32.h"
#include "opening.h"
#include "platform.h"

namespace bbs {

// One try at opening the file at its system path; the caller waits out
// another program's passing hold.
FsError open_once(FailureNotes& notes, LockWaits& waits, const std::string& native,
                  OpenAccess access, Opening opening, std::unique_ptr<FileHandle>* file);

}  // namespace bbs
