// The file system of DOS: files through INT 21h at explicit offsets (each
// transfer seeks first), the share modes of the openings, and the checks a
// DOS name needs (a device answers to any name such as NUL or CON).
#include "files_dos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos_path.h"
#include "errors_dos.h"

namespace bbs {

namespace {

constexpr std::uint16_t kFileExists = 80;
constexpr std::uint16_t kNoMoreFiles = 18;
// The most one INT 21h read or write moves; the data segment holds less.
constexpr std::size_t kLargestTransfer = 0xFE00;

constexpr std::uint16_t kInvalidFunction = 1;
// A run's hold stands this far above the bytes it holds: SHARE's locks bar
// other programs' reads and writes too, and no byte of a FAT file lies 2 GiB
// above a user record, so only another run's hold meets it, never the
// host's reads of the record nor a scan's.
constexpr std::uint32_t kHoldsAbove = 0x80000000u;

// The path as DOS sees it from the current drive and directory, put
// together in place: a string's appends cost the code segment more.
std::string absolute_path(std::string_view path) {
  bool has_drive = path.size() >= 2 && path[1] == ':';
  std::uint8_t drive =
      has_drive ? static_cast<std::uint8_t>((path[0] | 0x20) - 'a') : dos::current_drive();
  // The drive, a backslash, DOS's 64 bytes of directory, a backslash.
  char start[72] = {static_cast<char>('A' + drive), ':'};
  if (has_drive) path.remove_prefix(2);
  if ((path.empty() || path[0] != '\\') &&
      dos::current_directory(static_cast<std::uint8_t>(drive + 1), start + 3) == 0) {
    start[2] = '\\';
    std::size_t end = std::strlen(start);
    if (end > 3) start[end] = '\\';
  }
  std::string whole(start);
  whole.append(path);
  return whole;
}

std::uint8_t open_mode(OpenAccess access, Opening opening) {
  std::uint8_t mode = access == OpenAccess::ReadOnly    ? dos::kReadOnly
                      : access == OpenAccess::WriteOnly ? dos::kWriteOnly
                                                        : dos::kReadWrite;
  return static_cast<std::uint8_t>(
      mode | (opening == Opening::NewBatch ? dos::kCompatibility : dos::kDenyNone));
}

}  // namespace

class DosFile : public FileHandle {
 public:
  DosFile* next_open = nullptr;  // the file system's list of open files

  DosFile(DosFileSystem* files, dos::Handle handle, std::string path, Opening opening, bool created)
      : files_(files),
        handle_(handle),
        path_(std::move(path)),
        opening_(opening),
        created_(created) {
    files_->opened(this);
  }
  ~DosFile() override {
    if (open_) {
      release_holds();
      dos::close(handle_);
    }
    files_->closed(this);
  }
  // One owner closes the handle and leaves the list of open files: a copy
  // would do both twice.
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  FsError size(std::uint64_t* bytes) override {
    std::uint32_t end = 0;
    if (std::uint16_t e = dos::seek(handle_, 0, dos::SeekFrom::End, &end)) return noted(e);
    *bytes = end;
    return FsError::None;
  }

  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override {
    *got = 0;
    if (FsError e = seek_to(offset); e != FsError::None) return e;
    return move(false, data, count, got);
  }

  FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                   std::size_t* put) override {
    *put = 0;
    if (FsError e = seek_to(offset); e != FsError::None) return e;
    return write_here(data, count, put);
  }

  // DOS runs one program at a time; on a network drive another node's
  // append can still come between the seek and the write, which DOS cannot
  // make one step.
  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override {
    *put = 0;
    std::uint32_t end = 0;
    if (std::uint16_t e = dos::seek(handle_, 0, dos::SeekFrom::End, &end)) return noted(e);
    *at = end;
    return write_here(data, count, put);
  }

  // A write of no bytes cuts the file where the file pointer stands.
  FsError truncate(std::uint64_t bytes) override {
    if (FsError e = seek_to(bytes); e != FsError::None) return e;
    std::uint16_t put = 0;
    if (std::uint16_t e = dos::write(handle_, "", 0, &put)) return noted(e);
    return FsError::None;
  }

  FsError close() override {
    if (!open_) return FsError::None;
    open_ = false;
    release_holds();
    if (std::uint16_t e = dos::close(handle_)) return noted(e);
    return FsError::None;
  }

  // A lock of SHARE's on the bytes above the record, tried again until the
  // wait has passed. Without SHARE DOS keeps no locks (invalid function)
  // and nothing is held.
  FsError hold_bytes(std::uint64_t offset, std::uint64_t count,
                     std::chrono::milliseconds wait) override {
    Hold hold{static_cast<std::uint32_t>(kHoldsAbove + offset), static_cast<std::uint32_t>(count)};
    auto waited = static_cast<std::uint32_t>(wait.count());
    std::uint32_t gone = 0;
    FsError error = wait_out_passing_lock(
        files_->timer(), waited,
        [&] {
          std::uint16_t e = dos::lock(handle_, hold.offset, hold.bytes, false);
          if (e == 0 && hold_count_ < 4) holds_[hold_count_++] = hold;
          free_holds_ = [](DosFile& file) { file.free_holds(); };
          if (e == 0 || e == kInvalidFunction) return FsError::None;
          return noted(e);
        },
        &gone);
    if (error != FsError::ShareViolation) return error;
    char reason[80];
    std::snprintf(reason, sizeof reason,
                  "another run held these bytes all through the %u seconds waited", waited / 1000);
    return files_->noted(FsError::ShareViolation, path_, reason);
  }

  // DOS has no links, and no other program renames a file this one holds.
  FsError still_named(std::string_view, bool* same) override {
    *same = true;
    return FsError::None;
  }

  // The end of a run before the file's owner finished with it. A file
  // closed already is its owner's: a stop in the Error.log entry of a stop
  // comes here twice, and a closed handle would read as empty.
  void abandon() {
    if (!open_) return;
    bool empty = false;  // unless the size says so
    std::uint64_t bytes = 0;
    if (size(&bytes) == FsError::None) empty = bytes == 0;
    close();
    if (opening_ == Opening::NewBatch || (created_ && empty)) dos::remove(path_.c_str());
  }

  // A removal or a move of the path by the run itself: what is there is no
  // longer this run's to take back.
  void name_gone(std::string_view path) {
    if (path == path_) {
      opening_ = Opening::Existing;
      created_ = false;
    }
  }

 private:
  FsError noted(std::uint16_t code) { return files_->noted(code, path_); }

  // Only a program that holds bytes links the code that frees them
  // (Tarvendo holds none, and its code segment is full).
  void release_holds() {
    if (free_holds_) free_holds_(*this);
  }

  // DOS may keep a lock past the close of its file: each is freed first.
  void free_holds() {
    for (int i = 0; i < hold_count_; ++i)
      dos::lock(handle_, holds_[i].offset, holds_[i].bytes, true);
    hold_count_ = 0;
  }

  FsError seek_to(std::uint64_t offset) {
    // DOS reaches 4 GiB at most.
    if (offset > 0xFFFFFFFFu) return files_->noted(0x19, path_);
    std::uint32_t at = 0;
    if (std::uint16_t e =
            dos::seek(handle_, static_cast<std::int32_t>(offset), dos::SeekFrom::Start, &at))
      return noted(e);
    return FsError::None;
  }

  // A read or write of bytes that another program has locked (SHARE's lock
  // violation) is waited out as an opening is; the refused call moved
  // nothing, not even the file pointer, so it is made again as it was.
  FsError transfer(bool writing, const std::uint8_t* data, std::uint16_t count,
                   std::uint16_t* moved) {
    return files_->waited([=, this] {
      std::uint16_t e =
          dos::read_or_write(writing ? dos::kWrite : dos::kRead, handle_, data, count, moved);
      return e ? noted(e) : FsError::None;
    });
  }

  // A short count without an error is a full disk, for the caller to judge;
  // a read ends at the end of the file.
  FsError write_here(const std::uint8_t* data, std::size_t count, std::size_t* put) {
    return move(true, data, count, put);
  }

  // One loop for reads and writes, in the pieces that one INT 21h call moves.
  FsError move(bool writing, const std::uint8_t* data, std::size_t count, std::size_t* done) {
    while (*done < count) {
      std::uint16_t n = 0;
      std::uint16_t ask = static_cast<std::uint16_t>(std::min(count - *done, kLargestTransfer));
      if (FsError e = transfer(writing, data + *done, ask, &n); e != FsError::None) return e;
      *done += n;
      if (writing ? n < ask : n == 0) break;
    }
    return FsError::None;
  }

  DosFileSystem* files_;
  dos::Handle handle_;
  std::string path_;
  Opening opening_;
  bool created_;
  bool open_ = true;
  struct Hold {
    std::uint32_t offset, bytes;
  };
  // A run holds one record of a file; a hold past these is still taken,
  // and DOS frees it at the close.
  Hold holds_[4];
  int hold_count_ = 0;
  void (*free_holds_)(DosFile&) = nullptr;
};

FsError DosFileSystem::noted(std::uint16_t code, std::string_view path) {
  latest_ = SystemAccount{dos_error_kind(code), absolute_path(path), dos_error_reason(code)};
  return latest_.kind;
}

FsError DosFileSystem::noted(FsError kind, std::string_view path, std::string reason) {
  latest_ = SystemAccount{kind, absolute_path(path), std::move(reason)};
  return kind;
}

void DosFileSystem::opened(DosFile* file) {
  file->next_open = first_open_;
  first_open_ = file;
}

void DosFileSystem::closed(DosFile* file) {
  for (DosFile** link = &first_open_; *link; link = &(*link)->next_open) {
    if (*link == file) {
      *link = file->next_open;
      return;
    }
  }
}

void DosFileSystem::end_of_run() {
  for (DosFile* file = first_open_; file; file = file->next_open) file->abandon();
}

// A log is made when absent and opened again shared; the batch file is made
// new in the compatibility mode, a leftover of a killed run removed first.
// A file that another run holds cannot be removed (with SHARE loaded).
FsError DosFileSystem::open_handle(const std::string& name, OpenAccess access, Opening opening,
                                   dos::Handle* handle, bool* created) {
  *created = false;
  if (opening == Opening::NewBatch) {
    std::uint16_t e = dos::create_new(name.c_str(), handle);
    if (e == kFileExists) {
      if (std::uint16_t gone = dos::remove(name.c_str())) return noted(gone == 5 ? 32 : gone, name);
      e = dos::create_new(name.c_str(), handle);
    }
    return e ? noted(e, name) : FsError::None;
  }
  std::uint16_t e = dos::open(name.c_str(), open_mode(access, opening), handle);
  if (e == 2 && opening == Opening::Log) {
    dos::Handle made;
    e = dos::create_new(name.c_str(), &made);
    if (e == 0) {
      dos::close(made);
      *created = true;
    }
    if (e == 0 || e == kFileExists) e = dos::open(name.c_str(), open_mode(access, opening), handle);
  }
  return e ? noted(e, name) : FsError::None;
}

FsError DosFileSystem::open(std::string_view path, OpenAccess access, Opening opening,
                            std::unique_ptr<FileHandle>* file) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return noted(123, path);
  dos::Handle handle;
  bool created = false;
  // Another program's share mode that excludes this opening (the host's
  // record update, a scanner) is waited out.
  if (FsError e =
          waited([&] { return open_handle(resolved.native, access, opening, &handle, &created); });
      e != FsError::None)
    return e;
  // A device answers to its name in every directory; it is no file.
  std::uint16_t information = 0;
  if (dos::device_information(handle, &information) == 0 && (information & dos::kIsDevice)) {
    dos::close(handle);
    latest_ = SystemAccount{FsError::DeviceError, absolute_path(path), "Not a file but a device"};
    return FsError::DeviceError;
  }
  *file = std::make_unique<DosFile>(this, handle, resolved.native, opening, created);
  return FsError::None;
}

FsError DosFileSystem::probe(std::string_view path, FileProbe* found) {
  *found = FileProbe{};
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return noted(123, path);
  dos::FoundEntry entry;
  std::uint16_t e = dos::find_first(resolved.native.c_str(), 0x16, &entry);
  if (e == 2 || e == kNoMoreFiles) return FsError::None;
  if (e) return noted(e, path);
  if (entry.attributes & dos::kDirectoryAttribute) return noted(5, path);
  found->exists = true;
  found->bytes = entry.bytes;
  return FsError::None;
}

FsError DosFileSystem::remove(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return noted(123, path);
  if (FsError e = waited([&] {
        std::uint16_t code = dos::remove(resolved.native.c_str());
        return code ? noted(code, path) : FsError::None;
      });
      e != FsError::None)
    return e;
  for (DosFile* file = first_open_; file; file = file->next_open) file->name_gone(resolved.native);
  return FsError::None;
}

// DOS moves a file only to a name that is free: what is there goes first.
FsError DosFileSystem::rename(std::string_view from, std::string_view to) {
  std::string source(from), target(to);
  // An old batch that another program holds is waited for.
  if (FsError e = waited([&] {
        std::uint16_t code = dos::remove(target.c_str());
        return code != 0 && code != 2 ? noted(code, to) : FsError::None;
      });
      e != FsError::None)
    return e;
  if (std::uint16_t e = dos::rename(source.c_str(), target.c_str())) return noted(e, from);
  for (DosFile* file = first_open_; file; file = file->next_open) file->name_gone(source);
  return FsError::None;
}

bool DosFileSystem::is_directory(std::string_view path) {
  std::uint16_t attributes = 0;
  return dos::attributes(std::string(path).c_str(), &attributes) == 0 &&
         (attributes & dos::kDirectoryAttribute);
}

}  // namespace bbs
