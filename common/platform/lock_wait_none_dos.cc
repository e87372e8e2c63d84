// Another program's hold ends the run at once on DOS, for Tarvendo: the
// wait's code does not fit its 64 KiB code segment. Tarvendo runs in the
// host's nightly event, when no caller is on line and the host updates no
// record.
#include "files_dos.h"

namespace bbs {

FsError DosFileSystem::waited(PassingLockAttempt attempt) {
  return attempt();
}

}  // namespace bbs
