// The file handle of a POSIX machine, as the openings of files_posix.h
// make it: always a plain file, its failures told through the run's notes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "failure_notes_posix.h"
#include "platform.h"
#include "walk_posix.h"

namespace bbs {

// Never writable by all users, whatever the file it replaces allowed.
constexpr mode_t kBatchModeBits = 0775;

// Always a plain file: the file system's open refuses anything else.
class PosixFile : public FileHandle {
 public:
  PosixFile(int fd, std::string native, FailureNotes* notes, FolderWalk* walk)
      : fd_(fd), native_(std::move(native)), notes_(notes), walk_(walk) {}
  ~PosixFile() override;
  // One owner closes the descriptor: a copy would close it twice.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  FsError size(std::uint64_t* bytes) override;

  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override;

  FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                   std::size_t* put) override;

  // The file offset stands after the bytes just appended.
  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override;

  FsError truncate(std::uint64_t bytes) override;

  FsError close() override;

  // The name is resolved as the opening resolved it: a link that the rule
  // follows (the administrator's own at the user file) leads to the file.
  FsError still_named(std::string_view path, bool* same) override;

  // A link at the path is replaced, not written through, so it lends
  // nothing and asks for no right to write its target.
  FsError take_place_of(std::string_view path) override;

  FsError hold_bytes(std::uint64_t offset, std::uint64_t count,
                     std::chrono::milliseconds wait) override;

  // Opened without waiting on a pipe's other end; the transfers wait as
  // plain file transfers do.
  FsError block();

  // The exclusive lock that every run of the programs takes on the batch
  // file it writes; ShareViolation while another holds it.
  FsError lock();

  FsError info(struct stat* opened);

  void opened_with_size(const struct stat& opened);

  // Opened only for reading because writing was refused: a write says why.
  void refused_writing(const SystemAccount& why) { refused_ = why; }

  // A file the system keeps for appends only (chattr +a) refuses every
  // write that is not an append and every cut, so the take-back of an entry
  // cut short cannot be made there: a log of that kind is asked first.
  void ask_appends_only();

 private:
  static constexpr const char* kAppendsOnly =
      "the file takes appends only (chattr +a): what is in it cannot be written over or cut";

  FsError failed(int code) { return notes_->noted(code, native_); }
  FsError failed(int code, const char* reason);

  FsError writable();

  // Room for the whole entry is taken before it is appended to a file kept
  // for appends only, so that a full disk or the run's limit of file size
  // leaves none of it rather than a part that cannot be cut off again. A
  // file system that keeps no such room is written as it is.
  FsError reserve(std::size_t count);

  // The cut refused on a file kept for appends only: nothing to cut, or
  // the failure that called for the cut, told with why its part stays.
  FsError kept_despite_take_back(std::uint64_t bytes);

  // errno is still the failed call's when transferred returns.
  template <typename Call>
  FsError carried(Call call, std::size_t* moved);

  FsError set_appending(bool on);

  int fd_;
  std::string native_;
  FailureNotes* notes_;
  FolderWalk* walk_;
  bool appending_ = false;
  bool appends_only_ = false;
  SystemAccount refused_;
  // What the opening saw a moment ago answers the first question of the
  // size, which comes straight after it, without another round trip.
  std::optional<std::uint64_t> size_at_opening_;
};

}  // namespace bbs
