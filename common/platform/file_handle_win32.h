// The file handle of a Windows machine, as the openings of files_win32.h
// make it: transfers in pieces a single call can carry, another program's
// passing hold waited out, the runs' holds far above the file's bytes.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "failure_notes_win32.h"
#include "platform.h"

namespace bbs {

class WindowsFile : public FileHandle {
 public:
  WindowsFile(HANDLE handle, std::string native, FailureNotes* notes, LockWaits* waits)
      : handle_(handle), native_(std::move(native)), notes_(notes), waits_(waits) {}
  ~WindowsFile() override;
  // One owner closes the handle: a copy would close it twice.
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  FsError size(std::uint64_t* bytes) override;

  // The offset of a read is set with the file pointer, not given in an
  // OVERLAPPED record: a read with a record may owe a completion port its
  // news, and Wine asks its server about that on every such read, a round
  // trip that cost a scan of the user file more than the reading did.
  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override;

  FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                   std::size_t* put) override;

  // The offset of all ones writes at the end of the file as it stands, in
  // one step, as a handle opened with FILE_APPEND_DATA alone would; the
  // file pointer is left after the bytes written.
  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override;

  FsError truncate(std::uint64_t bytes) override;

  // A lock of the handle's own, which the system drops when it is closed;
  // polled, since LockFileEx waits without a bound. Windows' locks bar
  // reads and writes too, so the lock stands where no byte of the file
  // lies, as far above the record as the record is from the start: only
  // another run's hold meets it, never the host's reads of the record,
  // nor a scan's, nor the host's own lock on it.
  FsError hold_bytes(std::uint64_t offset, std::uint64_t count,
                     std::chrono::milliseconds wait) override;

  FsError close() override;

  // What the file was as it was made: Wine gives a file moved while open
  // no volume serial any more.
  void known_as(const BY_HANDLE_FILE_INFORMATION& identity);

  // The same volume and file index as the file the path names now.
  FsError still_named(std::string_view path, bool* same) override;

 private:
  // Writes in pieces a single call can carry, each at the place `where`
  // gives for the bytes already written.
  template <typename Where>
  FsError write_all(const std::uint8_t* data, std::size_t count, std::size_t* put, Where where);

  bool on_disk() const { return GetFileType(handle_) == FILE_TYPE_DISK; }

  HANDLE handle_;
  std::string native_;
  FailureNotes* notes_;
  LockWaits* waits_;
  BY_HANDLE_FILE_INFORMATION identity_{};
  bool identity_known_ = false;
};

}  // namespace bbs
