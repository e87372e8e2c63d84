// The DOS path lookup on a case-sensitive POSIX file system: backslashes
// read as separators, each name found in its directory regardless of case.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "dos_path.h"
#include "posix_calls.h"

namespace bbs {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// What one listing of a directory tells of a name in it.
struct Listing {
  bool directory_there = true;       // false: no such directory (or not one)
  bool read = false;                 // false: there, but it could not be read
  std::vector<std::string> matches;  // regardless of case, in byte order
};

// A listing cut short by a signal is made again from the start.
Listing listing_of(const std::string& directory, std::string_view name) {
  Listing listing;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) {
    listing.directory_there = errno != ENOENT && errno != ENOTDIR;
    return listing;
  }
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir);
    if (entry) {
      if (same_ignoring_case(entry->d_name, name)) listing.matches.emplace_back(entry->d_name);
      continue;
    }
    if (errno != EINTR) break;
    listing.matches.clear();
    rewinddir(dir);
  }
  listing.read = errno == 0;
  closedir(dir);
  std::sort(listing.matches.begin(), listing.matches.end());
  return listing;
}

std::vector<std::string> matching_entries(const std::string& directory, std::string_view name) {
  return listing_of(directory, name).matches;
}

// Of several, the first in byte order, so that the choice is stable.
std::optional<std::string> find_entry(const std::string& directory, std::string_view name) {
  std::vector<std::string> matches = matching_entries(directory, name);
  if (matches.empty()) return std::nullopt;
  return std::move(matches.front());
}

std::string joined(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// A name the system cannot look at (an I/O error) counts as there: the call
// that then uses it reports why, where taking it for absent would pass over
// a stale batch file or put a second spelling beside it.
bool exists(const std::string& path) {
  struct stat info {};
  return retried([&] { return lstat(path.c_str(), &info); }) == 0 ||
         (errno != ENOENT && errno != ENOTDIR);
}

// A missing name in a folder that is there under the spelling given, as a
// file about to be made is: the walk below would find every folder as it is
// spelled, so the one listing of the folder stands for a look at each of
// them, a round trip each on a network share. Nothing when the folder is
// not there, or the name is not a plain one.
std::optional<std::string> in_folder_that_is_there(const std::string& root,
                                                   const std::vector<std::string>& parts) {
  const std::string& name = parts.back();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::string folder = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    if (!parts[i].empty()) folder = joined(folder, parts[i]);
  Listing listing = listing_of(folder, name);
  if (!listing.directory_there) return std::nullopt;
  return joined(folder, listing.matches.empty() ? name : listing.matches.front());
}

// The path of a name not there under its own spelling, found as DOS would
// find it.
ResolvedPath resolve_missing(const std::string& path) {
  ResolvedPath result;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }

  std::string current = path[0] == '/' ? "/" : "";
  if (std::optional<std::string> found = in_folder_that_is_there(current, parts)) {
    result.native = std::move(*found);
    return result;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty() || part == "." || part == "..") {
      if (!part.empty()) current = joined(current, part);
      continue;
    }
    std::string exact = joined(current, part);
    std::optional<std::string> entry;
    // The exact spelling is kept both when it is there and when the last part
    // is still to be created; the search for another spelling lies between.
    // NOLINTNEXTLINE(bugprone-branch-clone)
    if (exists(exact)) {
      current = exact;
    } else if ((entry = find_entry(current, part))) {
      current = joined(current, *entry);
    } else if (last) {
      current = exact;  // to be created under the spelling asked for
    } else {
      result.error = part.size() > NAME_MAX ? FsError::BadName : FsError::PathNotFound;
      return result;
    }
  }
  result.native = current;
  return result;
}

// The spellings found by looking at the path itself and then at its
// directory's entries: for a directory that cannot be listed, or a name
// that is no plain one.
std::vector<std::string> spellings_by_looking(std::string_view dos_path) {
  ResolvedPath resolved = resolve_dos_path(dos_path);
  std::vector<std::string> found;
  if (resolved.error != FsError::None) return found;
  std::size_t slash = resolved.native.rfind('/');
  std::string directory = slash == std::string::npos ? "" : resolved.native.substr(0, slash + 1);
  std::string name = resolved.native.substr(directory.size());
  if (exists(resolved.native)) found.push_back(resolved.native);
  for (const std::string& entry : matching_entries(directory, name)) {
    std::string path = directory + entry;
    if (path != resolved.native) found.push_back(path);
  }
  return found;
}

}  // namespace

std::string with_slashes(std::string_view dos_path) {
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

ResolvedPath resolve_dos_path(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return {FsError::BadName, ""};
  std::string path = with_slashes(dos_path);
  if (path.empty() || exists(path)) return {FsError::None, path};
  return resolve_missing(path);
}

ResolvedPath resolve_dos_path_not_there(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return {FsError::BadName, ""};
  std::string path = with_slashes(dos_path);
  if (path.empty()) return {FsError::None, path};
  return resolve_missing(path);
}

// A plain name in a directory that can be read: one listing of the
// directory tells every spelling, the name's own among them. The name as
// spelled comes first when it is there, as resolve_dos_path takes it, then
// the rest in byte order.
std::vector<std::string> dos_spellings(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return {};
  std::string path = with_slashes(dos_path);
  std::size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = path.substr(directory.size());
  if (name.empty() || name == "." || name == "..") return spellings_by_looking(path);
  Listing listing = listing_of(directory, name);
  if (!listing.directory_there) {
    // Not there as spelled: the directory found as DOS would find it.
    ResolvedPath resolved = resolve_dos_path_not_there(path);
    if (resolved.error != FsError::None) return {};
    slash = resolved.native.rfind('/');
    directory = slash == std::string::npos ? "" : resolved.native.substr(0, slash + 1);
    listing = listing_of(directory, name);
  }
  if (!listing.read) return spellings_by_looking(path);
  std::vector<std::string> found;
  if (std::find(listing.matches.begin(), listing.matches.end(), name) != listing.matches.end())
    found.push_back(directory + name);
  for (const std::string& entry : listing.matches)
    if (entry != name) found.push_back(directory + entry);
  return found;
}

}  // namespace bbs
