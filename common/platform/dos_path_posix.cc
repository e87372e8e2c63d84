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

// The entries of the directory that match the name regardless of case, in
// byte order.
std::vector<std::string> matching_entries(const std::string& directory, std::string_view name) {
  std::vector<std::string> matches;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return matches;
  while (dirent* entry = readdir(dir)) {
    if (same_ignoring_case(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(matches.begin(), matches.end());
  return matches;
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
  struct stat info;
  return retried([&] { return lstat(path.c_str(), &info); }) == 0 ||
         (errno != ENOENT && errno != ENOTDIR);
}

// A missing name in a folder that is there under the spelling given, as a
// file about to be made is: the walk below would find every folder as it is
// spelled, so one look at the folder stands for a look at each of them, a
// round trip each on a network share. Nothing when the folder is not there,
// or the name is not a plain one.
std::optional<std::string> in_folder_that_is_there(const std::string& root,
                                                   const std::vector<std::string>& parts) {
  const std::string& name = parts.back();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::string folder = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    if (!parts[i].empty()) folder = joined(folder, parts[i]);
  if (!folder.empty() && !exists(folder)) return std::nullopt;
  std::optional<std::string> entry = find_entry(folder, name);
  return joined(folder, entry ? *entry : name);
}

}  // namespace

ResolvedPath resolve_dos_path(std::string_view dos_path) {
  ResolvedPath result;
  if (dos_path.find('\0') != std::string_view::npos) {
    result.error = FsError::BadName;
    return result;
  }
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || exists(path)) {
    result.native = path;
    return result;
  }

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

std::vector<std::string> dos_spellings(std::string_view dos_path) {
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

}  // namespace bbs
