// A look at a name through the walk from the home: what lstat shows there,
// under the name as spelled or as DOS would find it, and where a link that
// the walk's rule follows leads.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform.h"
#include "posix_calls.h"
#include "walk_posix.h"

namespace bbs {

bool same_file(const struct stat& a, const struct stat& b);

// Only plain files are opened: a pipe or a device at a file's name would
// hold the run (the user file open) until something answers at its other end.
FsError plain_file_kind(const struct stat& info);

// A call on a name in its folder (fstatat, openat, renameat) made under the
// name as spelled, and under the name as DOS would find it only when nothing
// is there as spelled: each look at a name is a round trip on a network
// share, and most names are there as spelled. `call` takes the folder and
// the name and gives -1 with errno set when it fails; the place keeps the
// spelling it was made on last. Gives the call's errno, 0 when it succeeded.
template <typename Call>
int tried_at(FolderWalk& walk, Place& place, Call call) {
  if (retried([&] { return call(place.folder, place.name.c_str()); }) != -1) return 0;
  int failure = errno;
  // A name the system cannot look at counts as there: its failure stands.
  if (failure != ENOENT) return failure;
  std::optional<std::string> other = walk.other_spelling(place);
  if (!other) return ENOENT;
  place.name = std::move(*other);
  std::size_t slash = place.shown.rfind('/');
  place.shown = place.shown.substr(0, slash == std::string::npos ? 0 : slash + 1) + place.name;
  return retried([&] { return call(place.folder, place.name.c_str()); }) != -1 ? 0 : errno;
}

// What lstat shows at a name, found by the walk.
struct Looked {
  Place place;
  int failure = 0;  // the look's errno; 0 when something is there
  struct stat info {};
};

Looked look_at(FolderWalk& walk, Place place);

Looked look_up(FolderWalk& walk, std::string_view path);

// What a name leads to: a link that the rule lets be followed is followed
// to the file it names (a look at each name on the way).
// `keep_refused`: a link that the rule refuses is given as it is.
Looked look_through(FolderWalk& walk, Looked named, bool keep_refused = false);

}  // namespace bbs
