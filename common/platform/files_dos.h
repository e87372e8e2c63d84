// The file system of DOS, as the host platform holds it: INT 21h files with
// DOS's share modes (deny-none for shared openings, the compatibility mode
// for the batch file), DOS's own names, and DOS's account of each failure.
// It knows every file it has open, so that the end of a run, which on DOS
// unwinds no stack, can close them and take back what is unfinished.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos_calls.h"
#include "passing_lock.h"
#include "platform.h"

namespace bbs {

class DosFile;

class DosFileSystem : public FileSystem {
 public:
  FsError open(std::string_view path, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) override;
  FsError probe(std::string_view path, FileProbe* found) override;
  FsError remove(std::string_view path) override;
  FsError rename(std::string_view from, std::string_view to) override;
  bool is_directory(std::string_view path) override;
  SystemAccount last_failure() override { return latest_; }
  // The heap shares one 64 KiB segment with the data and the stack: a
  // scan's block is 16 KiB, the pieces of a batch file 8 KiB: Tarvendo holds
  // both beside its other needs in a heap of 40 KiB.
  TransferLimits transfer_limits() override { return {16 * 1024, 16, 8 * 1024}; }
  void wait_for_passing_locks(std::uint32_t milliseconds) override { lock_wait_ms_ = milliseconds; }

  // What the destructors would do at a stop: every file still open is
  // closed, a batch file not yet moved into place is removed, and a log
  // this run created and left empty too.
  void end_of_run();

  // For the files: failures noted, and the open ones listed.
  FsError noted(std::uint16_t code, std::string_view path);
  FsError noted(FsError kind, std::string_view path, std::string reason);
  void opened(DosFile* file);
  void closed(DosFile* file);
  HostWaitTimer& timer() { return timer_; }

  // The attempt made again while another program's hold refuses it
  // (SHARE's sharing or lock violation); the time waited goes into the
  // account of a wait that ran out (lock_wait_dos.cc).
  FsError waited(PassingLockAttempt attempt);

 private:
  FsError open_handle(const std::string& name, OpenAccess access, Opening opening,
                      dos::Handle* handle, bool* created);
  SystemAccount latest_;
  HostWaitTimer timer_;
  std::uint32_t lock_wait_ms_ = 0;  // until the run says how long
  // A list through the files themselves (DosFile::next_open): no vector's
  // code for one more kind of element in a segment of 64 KiB.
  DosFile* first_open_ = nullptr;
};

}  // namespace bbs
