// A look at a name through the walk: lstat at the place the walk found, and
// a link followed one name at a time while the walk's rule lets it be.
#include "name_look_posix.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <utility>

namespace bbs {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FsError plain_file_kind(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return FsError::AccessDenied;
  if (!S_ISREG(info.st_mode)) return FsError::DeviceError;
  return FsError::None;
}

Looked look_at(FolderWalk& walk, Place place) {
  Looked looked{std::move(place)};
  if (looked.place.failure != 0) return looked;
  looked.failure = tried_at(walk, looked.place, [&](int folder, const char* name) {
    return fstatat(folder, name, &looked.info, AT_SYMLINK_NOFOLLOW);
  });
  return looked;
}

Looked look_up(FolderWalk& walk, std::string_view path) {
  return look_at(walk, walk.find(path));
}

Looked look_through(FolderWalk& walk, Looked named, bool keep_refused) {
  for (int link = 0;
       link < 16 && named.place.failure == 0 && named.failure == 0 && S_ISLNK(named.info.st_mode);
       ++link) {
    Place target = walk.follow(named.place, named.info);
    if (keep_refused && target.refusal) {
      named.info.st_mode = S_IFREG;
      return named;
    }
    named = look_at(walk, std::move(target));
  }
  return named;
}

}  // namespace bbs
