// Whether another user may swap files in the folders a run writes in: each
// directory from the root down to the folder, both along the path as given
// and along the one its links lead to, judged by its mode and its owner.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos_path.h"
#include "files_posix.h"
#include "posix_calls.h"

namespace bbs {

namespace {

// The folder's native path, without a final separator; the current
// directory for an empty one.
std::string native_folder(std::string_view dos_folder) {
  ResolvedPath resolved = resolve_dos_path(dos_folder);
  std::string path = resolved.error == FsError::None ? resolved.native : with_slashes(dos_folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.empty() ? "." : path;
}

std::string absolute(const std::string& path) {
  if (path[0] == '/') return path;
  char* directory = getcwd(nullptr, 0);
  if (!directory) return path;
  std::string whole = directory;
  std::free(directory);
  return whole + (whole.back() == '/' ? "" : "/") + path;
}

// "/", "/srv", "/srv/bbs" for "/srv/bbs"; "." and ".." are kept as
// components, since stat reads them as the system does.
std::vector<std::string> directories_down_to(const std::string& path) {
  std::vector<std::string> directories{"/"};
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (prefix.size() > 1 && prefix.back() != '/') directories.push_back(prefix);
    if (slash == std::string::npos) break;
  }
  return directories;
}

std::string owner_words(uid_t owner) {
  std::string words = "uid " + std::to_string(owner);
  if (const passwd* account = getpwuid(owner))
    words = std::string(account->pw_name) + " (" + words + ")";
  return words;
}

bool swappable(const std::string& path, const struct stat& info, uid_t home_owner,
               SwappableDirectory* found) {
  uid_t owner = info.st_uid;
  if (owner != 0 && owner != geteuid() && owner != home_owner) {
    *found = {path, "owned by " + owner_words(owner), true};
    return true;
  }
  // The sticky bit keeps each user to his own names in it.
  if (info.st_mode & S_ISVTX) return false;
  if (info.st_mode & S_IWOTH) {
    *found = {path, "writable by all users and not sticky", false};
    return true;
  }
  if (info.st_mode & S_IWGRP) {
    *found = {path, "writable by its group and not sticky", false};
    return true;
  }
  return false;
}

}  // namespace

// The owner of the home is trusted above it too: he may already change
// every file of the home.
std::optional<SwappableDirectory> PosixFileSystem::first_swappable_directory(
    std::string_view home, std::string_view folder) {
  struct stat info {};
  if (retried([&] { return stat(native_folder(home).c_str(), &info); }) != 0) return std::nullopt;
  uid_t home_owner = info.st_uid;
  std::string given = absolute(native_folder(folder));
  std::vector<std::string> directories = directories_down_to(given);
  // Whoever may swap a folder that a link leads to may swap what is in it.
  if (char* real = realpath(given.c_str(), nullptr)) {
    for (const std::string& directory : directories_down_to(real)) directories.push_back(directory);
    std::free(real);
  }
  for (const std::string& directory : directories) {
    if (retried([&] { return stat(directory.c_str(), &info); }) != 0 || !S_ISDIR(info.st_mode))
      continue;
    SwappableDirectory found;
    if (swappable(directory, info, home_owner, &found)) return found;
  }
  return std::nullopt;
}

}  // namespace bbs
