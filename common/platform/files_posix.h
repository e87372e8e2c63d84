// The file system of a POSIX machine, as the host platform holds it: DOS
// paths through the lookup of dos_path.h, the checks of platform.h on every
// name written through, and the system's account of each failure.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos_path.h"
#include "failure_notes_posix.h"
#include "passing_lock.h"
#include "platform.h"
#include "walk_posix.h"

namespace bbs {

// POSIX has no share modes: a shared opening is in effect deny-none, and the
// compatibility mode is an advisory lock that every run of the programs takes.
// Every name is reached by the walk of walk_posix.h.
class PosixFileSystem : public FileSystem {
 public:
  void set_home(std::string_view home_path) override { walk_.set_home(home_path); }
  FsError open(std::string_view path, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) override;
  FsError probe(std::string_view path, FileProbe* found) override;
  std::string spelled(std::string_view path) override;
  std::vector<std::string> spellings(std::string_view path) override;
  bool is_directory(std::string_view path) override;
  FsError remove(std::string_view path) override;
  FsError rename(std::string_view from, std::string_view to) override;
  SystemAccount last_failure() override { return notes_.latest; }
  std::string shown_path(std::string_view path) override;  // in file_access_posix.cc
  FsError may_write(std::string_view path) override;       // in file_access_posix.cc
  // In directory_trust_posix.cc.
  std::optional<SwappableDirectory> first_swappable_directory(std::string_view home,
                                                              std::string_view folder) override;

  void wait_for_passing_locks(std::uint32_t milliseconds) override { lock_wait_ms_ = milliseconds; }

 private:
  FailureNotes notes_;
  HostWaitTimer timer_;
  std::uint32_t lock_wait_ms_ = 0;  // until the run says how long
  FolderWalk walk_;
  // Why the latest opening for writing was refused, for the read-only
  // opening of the same name that may follow it.
  std::string refused_path_;
  SystemAccount refused_;
};

}  // namespace bbs
