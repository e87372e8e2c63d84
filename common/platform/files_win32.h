// The file system of a Windows machine, as the host platform holds it: the
// system's own paths, share modes on every opening, the checks of platform.h
// on every name written through, and the system's account of each failure.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "dos_path.h"
#include "failure_notes_win32.h"
#include "passing_lock.h"
#include "platform.h"

namespace bbs {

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
  FailureNotes notes_;
  LockWaits waits_;
};

}  // namespace bbs
