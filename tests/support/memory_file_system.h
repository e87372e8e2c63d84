// An in-memory file system for tests: files and directories by DOS path in
// any case, failures injected per path and operation, and a count of the
// reads.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform.h"

namespace bbs::testing {

enum class FileOperation {
  Open,
  Probe,
  Size,
  Read,
  Write,
  Truncate,
  Close,
  Remove,
  Rename,
  TakePlace,  // a new file taking the place of the one at the path (the batch file)
  Hold,       // a hold on bytes against other runs
};

// One call of a handle's read_at or write_at, as the program made it.
struct Transfer {
  std::string path;
  std::uint64_t offset = 0;
  std::size_t count = 0;
  std::string bytes;  // what was written; empty for a read
};

// A handle's hold on bytes of a file, as the program took it.
struct Hold {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t count = 0;
  std::size_t transfers_before = 0;  // how many transfers came before it
  const void* holder = nullptr;
};

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();

  // Directories are named without a trailing separator; "" is the current one.
  void add_directory(const std::string& path);
  // A new file at the path: an open handle of one that was there before no
  // longer has its name (another program put a new file in its place).
  void put(const std::string& path, std::string bytes);
  // By the exact name, so that a test sees the spelling a file was given.
  bool exists(const std::string& path) const;
  std::string contents(const std::string& path) const;
  // The names of the files and directories in a directory, in byte order.
  std::vector<std::string> names_in(const std::string& directory) const;

  // Makes every later `operation` on the path fail with `error`.
  void fail(const std::string& path, FileOperation operation, FsError error);
  // Makes writes on the path stop short once the file has grown by this
  // many more bytes.
  void limit_space(const std::string& path, std::size_t bytes);
  // Another program's byte-range lock: a read that touches the range is
  // refused as a share violation.
  void lock_range(const std::string& path, std::uint64_t offset, std::uint64_t length);
  // Runs after every read of the path: another program at work meanwhile.
  void after_read(const std::string& path,
                  std::function<void(std::uint64_t offset, std::size_t count)> action);
  const std::vector<Transfer>& transfers() const { return transfers_; }
  // Every hold taken, released or not; an overlapping hold of another
  // handle is refused (ShareViolation) while one stands.
  const std::vector<Hold>& holds_taken() const { return holds_taken_; }
  // Makes the directory (named without a trailing separator, "" for the
  // current one, which is then named ".") one that another user may swap
  // files in, for every folder at or below it.
  void make_swappable(const std::string& directory,
                      std::string reason = "writable by all users and not sticky");
  // What transfer_limits() gives: a small platform's, when a test sets it.
  TransferLimits limits;
  TransferLimits transfer_limits() override { return limits; }

  int reads() const { return reads_; }
  int writes() const { return writes_; }
  int opens() const { return opens_; }

  // A name in another case finds the file or directory there (the exact
  // one first, else the first in byte order). An Existing file that is not
  // there is FileNotFound; a NewBatch opening of a name that a handle holds
  // is a share violation, and otherwise makes a new empty file there.
  FsError open(std::string_view path, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) override;
  FsError probe(std::string_view path, FileProbe* found) override;
  // A directory is refused (AccessDenied).
  FsError remove(std::string_view path) override;
  // Moves the bytes; the source path must exist.
  FsError rename(std::string_view from, std::string_view to) override;
  bool is_directory(std::string_view path) override;
  // The names in the path's directory that differ from it only in case.
  std::vector<std::string> spellings(std::string_view path) override;
  std::string spelled(std::string_view path) override;
  std::optional<SwappableDirectory> first_swappable_directory(std::string_view home,
                                                              std::string_view folder) override;

  // For the handles.
  // The name of what is at the path, found in any case; the path with '/'
  // for '\\' when nothing is.
  std::string resolved(std::string_view path) const;
  FsError injected(const std::string& path, FileOperation operation) const;
  std::string& bytes_of(const std::string& path) { return files_[path]; }
  void count_read(const std::string& path, std::uint64_t offset, std::size_t count);
  void count_write(const std::string& path, std::uint64_t offset, const std::uint8_t* data,
                   std::size_t count);
  std::size_t* space_of(const std::string& path);
  // A compatibility-mode opening holds its path until its handle is gone.
  void release(const std::string& path) { held_.erase(path); }
  bool locked(const std::string& path, std::uint64_t offset, std::size_t count) const;
  // Which file is at the path now; 0 when none is.
  int identity(const std::string& path) const;
  void read_done(const std::string& path, std::uint64_t offset, std::size_t count);
  bool hold(const std::string& path, const void* holder, std::uint64_t offset, std::uint64_t count);
  void release_holds(const void* holder);

 private:
  static std::string normal(std::string_view path);
  std::string directory_of(const std::string& path) const;

  std::map<std::string, std::string> files_;
  std::map<std::string, int> identities_;
  int last_identity_ = 0;
  std::set<std::string> directories_;
  std::map<std::pair<std::string, FileOperation>, FsError> failures_;
  std::map<std::string, std::size_t> space_;
  std::set<std::string> held_;
  std::multimap<std::string, std::pair<std::uint64_t, std::uint64_t>> locks_;
  std::map<std::string, std::function<void(std::uint64_t, std::size_t)>> after_read_;
  std::vector<Transfer> transfers_;
  std::map<std::string, std::string> swappable_;
  std::vector<Hold> holds_;
  std::vector<Hold> holds_taken_;
  int reads_ = 0;
  int writes_ = 0;
  int opens_ = 0;
};

}  // namespace bbs::testing
