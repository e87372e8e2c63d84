// The walk of a path one folder at a time, each opened from the one before
// it without following a link, and a link followed only by the rule of
// walk_posix.h; the folders reached are kept, so that each is walked once a
// run (each look at a name is a round trip on a network share).
#include "walk_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>

#include "dos_path.h"
#include "posix_calls.h"

namespace bbs {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    fd = other.fd;
    other.fd = -1;
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd >= 0) ::close(fd);
}

namespace {

// As the system itself gives up on a path that goes round in links.
constexpr int kMostLinks = 40;

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::deque<std::string> split(std::string_view text) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    parts.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

int folder_info(int folder, struct stat* info) {
  if (folder == AT_FDCWD) return retried([&] { return fstatat(AT_FDCWD, ".", info, 0); });
  return retried([&] { return fstat(folder, info); });
}

std::optional<std::string> link_target(int folder, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  ssize_t n =
      retried([&] { return readlinkat(folder, name.c_str(), target.data(), target.size()); });
  if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(n));
  return target;
}

Descriptor root() {
  return Descriptor(retried([] { return openat(AT_FDCWD, "/", O_PATH | O_CLOEXEC); }));
}

}  // namespace

bool FolderWalk::trusted_owner(uid_t owner) const {
  return owner == 0 || owner == geteuid();
}

namespace {

// Whoever may write a folder that is not sticky may move a link in it, even
// one of the administrator, to any name there.
const char* link_refusal(const FolderWalk& walk, int folder, const struct stat& link) {
  if (!walk.trusted_owner(link.st_uid)) return "a link of another user stands at the name";
  struct stat info {};
  if (folder_info(folder, &info) != 0) return "the folder of a link could not be looked at";
  if (walk.open_to_others(info)) return "a link stands in a folder that other users may write";
  return nullptr;
}

// The parts that a link stands for, to be walked in its place, or why it is
// not followed (failure 0 when it is).
struct LinkStep {
  std::deque<std::string> parts;
  bool from_root = false;
  int failure = 0;
  const char* refusal = nullptr;
};

// `links`: how many links the walk has met, this one included.
LinkStep link_step(const FolderWalk& walk, int folder, const std::string& name,
                   const struct stat& link, int links) {
  if (const char* refusal = link_refusal(walk, folder, link)) return {{}, false, EACCES, refusal};
  std::optional<std::string> target = link_target(folder, name);
  if (links > kMostLinks || !target || target->empty())
    return {{}, false, target ? ELOOP : errno, nullptr};
  return {split(*target), (*target)[0] == '/', 0, nullptr};
}

}  // namespace

bool FolderWalk::open_to_others(const struct stat& folder) const {
  if (folder.st_mode & S_ISVTX) return false;
  bool owner_trusted =
      trusted_owner(folder.st_uid) || (home_.known && folder.st_uid == home_.owner);
  return !owner_trusted || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool FolderWalk::open_to_others(int folder) const {
  struct stat info {};
  return folder_info(folder, &info) != 0 || open_to_others(info);
}

std::optional<std::string> FolderWalk::other_spelling(const Place& place) {
  if (place.name.empty() || place.name == "." || place.name == "..") return std::nullopt;
  int fd = retried(
      [&] { return openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) return std::nullopt;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::string> matches;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir);
    if (entry) {
      if (same_ignoring_case(entry->d_name, place.name)) matches.emplace_back(entry->d_name);
      continue;
    }
    if (errno != EINTR) break;
    matches.clear();
    rewinddir(dir);
  }
  closedir(dir);
  // Of several, the first in byte order, so that the choice is stable.
  std::sort(matches.begin(), matches.end());
  matches.erase(std::remove(matches.begin(), matches.end(), place.name), matches.end());
  if (matches.empty()) return std::nullopt;
  return matches.front();
}

namespace {

// The part of a path opened from its folder without following a link, under
// the spelling DOS would read as its own when that one is not there; `part`
// becomes the spelling opened. -1 with errno set when neither is there.
int open_part(FolderWalk& walk, int folder, std::string& part, const std::string& shown) {
  auto open = [&] {
    return retried([&] { return openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
  };
  int fd = open();
  if (fd >= 0 || errno != ENOENT) return fd;
  std::optional<std::string> other = walk.other_spelling(Place{folder, part, shown});
  if (!other) {
    errno = ENOENT;  // not what the search for another spelling last met
    return -1;
  }
  part = *other;
  return open();
}

}  // namespace

// `literal`: the folders reached still stand for the text of the path, which
// `text` holds up to the first of `given`.
// Only the folder reached last is kept: the run holds as few descriptors as
// it can.
Place FolderWalk::walk(Descriptor current, int at, bool literal, std::string text,
                       std::vector<std::string> given, std::string name, std::string shown) {
  std::deque<std::string> parts(given.begin(), given.end());
  Place place;
  place.name = std::move(name);
  place.shown = std::move(shown);
  int links = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    if (literal) text += part + "/";
    if (part.empty() || part == ".") continue;
    int fd = open_part(*this, at, part, place.shown);
    if (fd < 0) {
      place.failure = errno;
      return place;
    }
    Descriptor opened(fd);
    struct stat info {};
    if (retried([&] { return fstat(fd, &info); }) != 0) {
      place.failure = errno;
      return place;
    }
    if (S_ISDIR(info.st_mode)) {
      current = std::move(opened);
      at = fd;
      continue;
    }
    if (!S_ISLNK(info.st_mode)) {
      place.failure = ENOTDIR;
      return place;
    }
    LinkStep link = link_step(*this, at, part, info, ++links);
    if (link.failure != 0) {
      place.failure = link.failure;
      place.refusal = link.refusal;
      return place;
    }
    literal = false;
    parts.insert(parts.begin(), link.parts.begin(), link.parts.end());
    if (link.from_root) {
      current = root();
      if ((at = current.fd) < 0) {
        place.failure = errno;
        return place;
      }
    }
  }
  if (current.fd >= 0) {
    held_.push_back(std::move(current));
    if (literal) folders_[text] = at;
  }
  place.folder = at;
  return place;
}

Place FolderWalk::find(std::string_view dos_path) {
  std::string path = with_slashes(dos_path);
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return Place{AT_FDCWD, path, path};
  std::string folder = path.substr(0, slash + 1);
  std::string name = path.substr(slash + 1);
  // The longest start already reached: the folder itself, the home, or /.
  std::string start = folder;
  auto reached = folders_.find(start);
  while (reached == folders_.end() && start.size() > 1) {
    std::size_t before = start.rfind('/', start.size() - 2);
    start = before == std::string::npos ? "" : start.substr(0, before + 1);
    reached = folders_.find(start);
  }
  int at = AT_FDCWD;
  Descriptor first;
  if (reached != folders_.end()) {
    at = reached->second;
  } else if (start == "/") {
    first = root();
    if ((at = first.fd) < 0) return Place{-1, name, path, errno};
  }
  std::deque<std::string> rest = split(std::string_view(folder).substr(start.size()));
  return walk(std::move(first), at, true, start, {rest.begin(), rest.end()}, name, path);
}

Place FolderWalk::follow(const Place& place, const struct stat& link) {
  Place refused{-1, place.name, place.shown, EACCES};
  if ((refused.refusal = link_refusal(*this, place.folder, link))) return refused;
  std::optional<std::string> target = link_target(place.folder, place.name);
  if (!target || target->empty())
    return Place{-1, place.name, place.shown, target ? ENOENT : errno};
  std::size_t slash = target->rfind('/');
  std::string name = slash == std::string::npos ? *target : target->substr(slash + 1);
  if (name.empty()) name = ".";
  std::deque<std::string> parts =
      split(slash == std::string::npos ? "" : std::string_view(*target).substr(0, slash));
  std::string shown = *target;
  int at = place.folder;
  Descriptor first;
  if ((*target)[0] == '/') {
    first = root();
    if ((at = first.fd) < 0) return Place{-1, name, shown, errno};
  } else {
    std::size_t own = place.shown.rfind('/');
    shown = (own == std::string::npos ? "" : place.shown.substr(0, own + 1)) + *target;
  }
  return walk(std::move(first), at, false, "", {parts.begin(), parts.end()}, name, shown);
}

// A new run's home: the folders of the one before are let go.
void FolderWalk::set_home(std::string_view dos_home) {
  home_ = HomeFacts{};
  folders_.clear();
  held_.clear();
  std::string home = with_slashes(dos_home);
  if (!home.empty() && home.back() != '/') home += '/';
  Place place = find(home);
  struct stat info {};
  if (place.failure != 0 || folder_info(place.folder, &info) != 0) return;
  home_ = HomeFacts{true, info.st_uid, info.st_dev};
}

}  // namespace bbs
