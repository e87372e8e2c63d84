// Another program's passing hold waited out on DOS: the host updating the
// caller's record while Ruskelby runs on his node, a scanner or a node
// holding the old batch while Tarvendo moves the new one in. The sharing or
// lock violation is tried again by the one policy of all platforms, on the
// BIOS's clock (passing_lock_dos.cc).
#include "files_dos.h"

namespace bbs {

FsError DosFileSystem::waited(PassingLockAttempt attempt) {
  std::uint32_t waited_ms = 0;
  FsError error = wait_out_passing_lock(timer_, lock_wait_ms_, attempt, &waited_ms);
  if (error == FsError::ShareViolation) {
    // DOS's stop line has no code of its own for the wait
    // (failure_account_dos.cc): the words go after DOS's.
    latest_.reason += waited_words(waited_ms);
  }
  return error;
}

}  // namespace bbs
