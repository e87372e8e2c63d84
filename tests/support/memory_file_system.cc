/*
 * Keeps files as strings in a map and plays the disk for the program under test, along with the
 * faults and the other programs a test sets up. Opening, probing, renaming and removing first turn
 * the path into the spelling already stored, and that spelling is the key of the maps. An opened
 * handle keeps the key and no bytes of its own, so two handles of one path see each other's writes
 * at once. Failures set by a test are looked up by path and operation before the bytes are
 * touched, and reads and writes are logged as they are asked for.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace bbs::testing {

namespace {

// A handle is bound to its path: after a put() there, its reads give the new bytes, and
// still_named() is what shows the change.
class MemoryFile : public FileHandle {
 public:
  // Members are initialised in the order they are declared, so path_ is ready when identity_ is
  // looked up by it; the parameter has been moved from by then.
  MemoryFile(MemoryFileSystem& fs, std::string path, OpenAccess access, bool exclusive)
      : fs_(fs),
        path_(std::move(path)),
        access_(access),
        exclusive_(exclusive),
        identity_(fs.identity(path_)) {}
  // Gives up the name of a NewBatch opening, which close() leaves held. The holds go too, for a
  // handle dropped without close(): they are told apart by address, and a later handle could get
  // the same one.
  ~MemoryFile() override {
    if (exclusive_) fs_.release(path_);
    fs_.release_holds(this);
  }

  FsError size(std::uint64_t* bytes) override {
    if (FsError e = fs_.injected(path_, FileOperation::Size); e != FsError::None) return e;
    *bytes = fs_.bytes_of(path_).size();
    return FsError::None;
  }

  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override {
    // Logged before the checks, so a refused read counts as well.
    fs_.count_read(path_, offset, count);
    *got = 0;
    if (FsError e = fs_.injected(path_, FileOperation::Read); e != FsError::None) return e;
    if (access_ == OpenAccess::WriteOnly) return FsError::AccessDenied;
    if (fs_.locked(path_, offset, count)) return FsError::ShareViolation;
    const std::string& bytes = fs_.bytes_of(path_);
    // A read at or past the end is no error: it returns None with `got` at 0.
    if (offset < bytes.size()) {
      *got = std::min<std::uint64_t>(count, bytes.size() - offset);
      std::memcpy(data, bytes.data() + offset, *got);
    }
    // Runs after the copy, so what the action changes shows in the next read, not in this one. A
    // refused read does not get here.
    fs_.read_done(path_, offset, count);
    return FsError::None;
  }

  FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                   std::size_t* put) override {
    fs_.count_write(path_, offset, data, count);
    *put = 0;
    if (FsError e = fs_.injected(path_, FileOperation::Write); e != FsError::None) return e;
    if (access_ == OpenAccess::ReadOnly) return FsError::AccessDenied;
    // Only bytes past the end take space, as on a disk where the file's
    // blocks are its own.
    std::string& bytes = fs_.bytes_of(path_);
    std::size_t allowed = count;
    if (std::size_t* space = fs_.space_of(path_)) {
      // With 10 bytes in the file and 3 of space, writing 8 bytes at offset 6 puts 4 inside and
      // would grow the file by 4; only 3 fit, so 7 are written and the space is 0. The call still
      // returns None, and `put` alone tells that it fell short.
      std::size_t inside =
          offset < bytes.size() ? std::min<std::uint64_t>(count, bytes.size() - offset) : 0;
      std::size_t grown = std::min(count - inside, *space);
      allowed = inside + grown;
      *space -= grown;
    }
    // Only ever grows the file, so a write in the middle keeps the bytes after it.
    if (bytes.size() < offset + allowed) bytes.resize(offset + allowed, '\0');
    std::memcpy(bytes.data() + offset, data, allowed);
    *put = allowed;
    return FsError::None;
  }

  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override {
    *at = fs_.bytes_of(path_).size();
    // Goes through write_at, so a failure set for Write, the space limit and the log hold for
    // appends too.
    return write_at(*at, data, count, put);
  }

  FsError truncate(std::uint64_t size) override {
    if (FsError e = fs_.injected(path_, FileOperation::Truncate); e != FsError::None) return e;
    // A size above the present one lengthens the file with zero bytes.
    fs_.bytes_of(path_).resize(size);
    return FsError::None;
  }

  FsError close() override {
    // Comes before the failure is looked up, so a close that fails still lets the bytes go.
    fs_.release_holds(this);
    return fs_.injected(path_, FileOperation::Close);
  }

  FsError hold_bytes(std::uint64_t offset, std::uint64_t count,
                     std::chrono::milliseconds wait) override {
    (void)wait;
    if (FsError e = fs_.injected(path_, FileOperation::Hold); e != FsError::None) return e;
    // The wait is not served: a hold in the way is refused at once, which keeps tests quick.
    return fs_.hold(path_, this, offset, count) ? FsError::None : FsError::ShareViolation;
  }

  // Compares numbers, not names: a put() on the path gives a new number, and a rename() takes the
  // old one along.
  FsError still_named(std::string_view path, bool* same) override {
    *same = fs_.identity(fs_.resolved(path)) == identity_;
    return FsError::None;
  }

  FsError take_place_of(std::string_view path) override {
    // Reports a failure set for the path and leaves the maps as they are.
    return fs_.injected(fs_.resolved(path), FileOperation::TakePlace);
  }

 private:
  // Used in the destructor too, so the file system must outlive its handles.
  MemoryFileSystem& fs_;
  std::string path_;
  OpenAccess access_;
  bool exclusive_;
  int identity_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() {
  // directory_of() gives "" for a bare name, so without this entry opening "X.TXT" would be
  // PathNotFound.
  directories_.insert("");
}

std::string MemoryFileSystem::normal(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

std::string MemoryFileSystem::directory_of(const std::string& path) const {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

namespace {

std::string folded(std::string text) {
  // toupper() is undefined for negative values, which bytes above 127 would be where char is
  // signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The name in `names` that is the path's in another case, the first in
// byte order; the path itself when it is there or none is.
std::string held_spelling(const std::set<std::string>& names, const std::string& path) {
  if (names.count(path)) return path;
  for (const std::string& name : names)
    if (folded(name) == folded(path)) return name;
  return path;
}

}  // namespace

// The directory is matched first, then the name within it. With "Data/AllUsers.dat" stored,
// "DATA\allusers.dat" becomes "DATA/allusers.dat", then "Data/allusers.dat", and last the stored
// name.
std::string MemoryFileSystem::resolved(std::string_view dos_path) const {
  std::string path = normal(dos_path);
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) slash = 0;
  std::string directory = held_spelling(directories_, path.substr(0, slash));
  std::string exact = directory + path.substr(slash);
  if (files_.count(exact) || directories_.count(exact)) return exact;
  std::set<std::string> beside(directories_);
  for (const auto& [name, bytes] : files_) beside.insert(name);
  std::string found = held_spelling(beside, exact);
  // The search folds whole paths, so it may find the name under another directory that differs
  // only in case; such a match is not taken.
  return directory_of(found) == directory ? found : exact;
}

void MemoryFileSystem::add_directory(const std::string& path) {
  directories_.insert(normal(path));
}

void MemoryFileSystem::put(const std::string& path, std::string bytes) {
  files_[normal(path)] = std::move(bytes);
  // Numbers start at 1 and are not used twice, which leaves 0 to mean that no file is there.
  identities_[normal(path)] = ++last_identity_;
}

int MemoryFileSystem::identity(const std::string& path) const {
  auto it = identities_.find(path);
  // remove() leaves the number behind, so the file itself has to be looked for as well.
  return it == identities_.end() || !files_.count(path) ? 0 : it->second;
}

bool MemoryFileSystem::exists(const std::string& path) const {
  return files_.count(normal(path)) > 0;
}

std::vector<std::string> MemoryFileSystem::names_in(const std::string& directory) const {
  std::string folder = normal(directory);
  std::set<std::string> names;
  auto take = [&](const std::string& path) {
    // The directory "" is its own parent by directory_of(), hence the first test. For "Data", 4 +
    // 1 characters are cut, which leaves "AllUsers.dat".
    if (path != folder && directory_of(path) == folder)
      names.insert(path.substr(folder.empty() ? 0 : folder.size() + 1));
  };
  for (const auto& [path, bytes] : files_) take(path);
  for (const std::string& path : directories_) take(path);
  return {names.begin(), names.end()};
}

std::string MemoryFileSystem::contents(const std::string& path) const {
  auto it = files_.find(normal(path));
  // A missing file and an empty one look the same here; exists() tells them apart.
  return it == files_.end() ? "" : it->second;
}

void MemoryFileSystem::fail(const std::string& path, FileOperation operation, FsError error) {
  // The case is kept as given, while lookups come with the resolved spelling, so a test must name
  // the path as it is stored. Setting FsError::None lifts a failure.
  failures_[{normal(path), operation}] = error;
}

void MemoryFileSystem::limit_space(const std::string& path, std::size_t bytes) {
  space_[normal(path)] = bytes;
}

// Points into the map so that write_at can take off what it uses; null means no limit.
std::size_t* MemoryFileSystem::space_of(const std::string& path) {
  auto it = space_.find(path);
  return it == space_.end() ? nullptr : &it->second;
}

void MemoryFileSystem::lock_range(const std::string& path, std::uint64_t offset,
                                  std::uint64_t length) {
  locks_.emplace(normal(path), std::make_pair(offset, length));
}

void MemoryFileSystem::after_read(const std::string& path,
                                  std::function<void(std::uint64_t, std::size_t)> action) {
  after_read_[normal(path)] = std::move(action);
}

void MemoryFileSystem::count_read(const std::string& path, std::uint64_t offset,
                                  std::size_t count) {
  ++reads_;
  transfers_.push_back({path, offset, count, ""});
}

void MemoryFileSystem::count_write(const std::string& path, std::uint64_t offset,
                                   const std::uint8_t* data, std::size_t count) {
  ++writes_;
  // Holds all the bytes asked for, even when the write is then refused or cut short.
  transfers_.push_back({path, offset, count, std::string(data, data + count)});
}

bool MemoryFileSystem::locked(const std::string& path, std::uint64_t offset,
                              std::size_t count) const {
  auto [first, last] = locks_.equal_range(path);
  for (auto it = first; it != last; ++it) {
    auto [start, length] = it->second;
    // Ranges that only touch do not overlap: with 10 bytes locked at 100, a read of 10 at 90
    // passes and one of 11 is refused.
    if (offset < start + length && start < offset + count) return true;
  }
  return false;
}

void MemoryFileSystem::read_done(const std::string& path, std::uint64_t offset, std::size_t count) {
  auto it = after_read_.find(path);
  if (it != after_read_.end()) it->second(offset, count);
}

FsError MemoryFileSystem::injected(const std::string& path, FileOperation operation) const {
  auto it = failures_.find({path, operation});
  return it == failures_.end() ? FsError::None : it->second;
}

FsError MemoryFileSystem::open(std::string_view dos_path, OpenAccess access, Opening opening,
                               std::unique_ptr<FileHandle>* file) {
  ++opens_;
  std::string path = resolved(dos_path);
  if (FsError e = injected(path, FileOperation::Open); e != FsError::None) return e;
  if (!directories_.count(directory_of(path))) return FsError::PathNotFound;
  if (directories_.count(path)) return FsError::AccessDenied;
  bool exclusive = opening == Opening::NewBatch;
  // Every refusal comes before this insertion or is the insertion itself, so a failed open leaves
  // no name held that no handle would release.
  if (exclusive && !held_.insert(path).second) return FsError::ShareViolation;
  // A NewBatch opening replaces a file that is there, under a new number; a Log opening makes one
  // only when it is missing and otherwise keeps its bytes.
  if (exclusive || (opening == Opening::Log && !files_.count(path))) {
    put(path, "");
  } else if (!files_.count(path)) {
    return FsError::FileNotFound;
  }
  *file = std::make_unique<MemoryFile>(*this, path, access, exclusive);
  return FsError::None;
}

FsError MemoryFileSystem::probe(std::string_view dos_path, FileProbe* found) {
  *found = FileProbe{};
  std::string path = resolved(dos_path);
  if (FsError e = injected(path, FileOperation::Probe); e != FsError::None) return e;
  if (!directories_.count(directory_of(path))) return FsError::PathNotFound;
  if (directories_.count(path)) return FsError::AccessDenied;
  auto it = files_.find(path);
  // Unlike in open(), a missing file is a good answer here, and `found` keeps its default values.
  if (it == files_.end()) return FsError::None;
  found->exists = true;
  found->bytes = it->second.size();
  return FsError::None;
}

FsError MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  std::string source = resolved(from);
  std::string target = resolved(to);
  if (FsError e = injected(source, FileOperation::Rename); e != FsError::None) return e;
  if (!directories_.count(directory_of(target))) return FsError::PathNotFound;
  auto it = files_.find(source);
  if (it == files_.end()) return FsError::PathNotFound;
  std::string bytes = std::move(it->second);
  files_.erase(it);
  files_[target] = std::move(bytes);
  // The number moves with the bytes, so a handle opened earlier on the target finds that the name
  // is no longer its own.
  identities_[target] = identities_[source];
  identities_.erase(source);
  return FsError::None;
}

FsError MemoryFileSystem::remove(std::string_view dos_path) {
  std::string path = resolved(dos_path);
  if (FsError e = injected(path, FileOperation::Remove); e != FsError::None) return e;
  if (!directories_.count(directory_of(path))) return FsError::PathNotFound;
  if (directories_.count(path)) return FsError::AccessDenied;
  if (files_.erase(path) == 0) return FsError::FileNotFound;
  return FsError::None;
}

// The resolved spelling comes first, if it is a file, then the others in byte order; spelled()
// relies on this and takes the front.
std::vector<std::string> MemoryFileSystem::spellings(std::string_view dos_path) {
  std::string path = resolved(dos_path);
  std::vector<std::string> found;
  if (files_.count(path)) found.push_back(path);
  for (const auto& [name, bytes] : files_) {
    if (name != path && directory_of(name) == directory_of(path) && folded(name) == folded(path))
      found.push_back(name);
  }
  return found;
}

std::string MemoryFileSystem::spelled(std::string_view path) {
  std::vector<std::string> found = spellings(path);
  return found.empty() ? std::string(path) : found.front();
}

bool MemoryFileSystem::is_directory(std::string_view path) {
  std::string name = normal(path);
  while (!name.empty() && name.back() == '/') name.pop_back();
  name = resolved(name);
  // The current directory, "", is answered with false, as is a path of slashes alone.
  return !name.empty() && directories_.count(name) > 0;
}

void MemoryFileSystem::make_swappable(const std::string& directory, std::string reason) {
  swappable_[normal(directory)] = std::move(reason);
}

std::optional<SwappableDirectory> MemoryFileSystem::first_swappable_directory(
    std::string_view home, std::string_view folder) {
  (void)home;
  std::string path = normal(folder);
  while (!path.empty() && path.back() == '/') path.pop_back();
  for (const auto& [directory, reason] : swappable_) {
    // The added "/" keeps "Data" from matching "Database". A directory sorts before those below
    // it, so the outermost one marked is returned.
    bool above = directory.empty() || path == directory || path.rfind(directory + "/", 0) == 0;
    if (above) return SwappableDirectory{directory.empty() ? "." : directory, reason, false};
  }
  return std::nullopt;
}

bool MemoryFileSystem::hold(const std::string& path, const void* holder, std::uint64_t offset,
                            std::uint64_t count) {
  for (const Hold& held : holds_) {
    bool overlaps =
        held.path == path && offset < held.offset + held.count && held.offset < offset + count;
    // A handle may overlap its own holds; only another's stands in the way.
    if (overlaps && held.holder != holder) return false;
  }
  // The number of transfers so far lets a test tell which reads and writes came before the hold.
  // The second list keeps it after release.
  Hold taken{path, offset, count, transfers_.size(), holder};
  holds_.push_back(taken);
  holds_taken_.push_back(taken);
  return true;
}

void MemoryFileSystem::release_holds(const void* holder) {
  holds_.erase(std::remove_if(holds_.begin(), holds_.end(),
                              [&](const Hold& held) { return held.holder == holder; }),
               holds_.end());
}

}  // namespace bbs::testing
