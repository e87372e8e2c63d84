// The file system of a Windows machine, as the host platform holds it: the
// system's own paths, share modes on every opening, the checks of platform.h
// on every name written through, and the system's account of each failure.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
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

class WindowsFileSystem : public FileSystem {
 public:
  FsError open(std::string_view path, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) override;
  FsError probe(std::string_view path, FileProbe* found) override;
  FsError rename(std::string_view from, std::string_view to) override;
  std::string spelled(std::string_view path) override;
  bool is_directory(std::string_view path) override;
  FsError remove(std::string_view path) override;
  SystemAccount last_failure() override { return notes_.latest; }
  void wait_for_passing_locks(std::uint32_t milliseconds) override {
    waits_.limit_ms = milliseconds;
  }

 private:
  FsError open_once(const std::string& native, OpenAccess access, Opening opening,
                    std::unique_ptr<FileHandle>* file);
  FsError open_new_batch(const std::string& native, std::unique_ptr<FileHandle>* file);

  FailureNotes notes_;
  LockWaits waits_;
};

}  // namespace bbs
