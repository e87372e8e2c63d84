// The names of the home reached one folder at a time from a descriptor, so
// that a link another user may move never turns a path elsewhere: a link in
// any folder of the way, or at the last name, is followed only when it
// belongs to the administrator or the user running and stands in a folder
// that no other user may write (or a sticky one).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bbs {

// An open descriptor with one owner; -1 holds none.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
};

// A name found in its folder. The folder's descriptor stays open for as
// long as the walk that found it lives.
struct Place {
  int folder = -1;
  std::string name;               // the last name, as spelled in the folder
  std::string shown;              // the whole path, for the system's account
  int failure = 0;                // why the folder was not reached; 0 when it was
  const char* refusal = nullptr;  // the link rule's reason, with failure EACCES
};

// What the home is, once the start-up has named it.
struct HomeFacts {
  bool known = false;
  uid_t owner = 0;
  dev_t device = 0;
};

class FolderWalk {
 public:
  // The home's folders are walked once; every path under it starts there.
  void set_home(std::string_view dos_home);
  const HomeFacts& home() const { return home_; }

  // The folder of the path, reached by the rule, and its last name as given.
  Place find(std::string_view dos_path);
  // The place of the target of the link at the place, whose lstat is
  // `link`, or the refusal of the rule.
  Place follow(const Place& place, const struct stat& link);
  // The name in the folder that DOS would read as the place's, when the
  // place's own is not there; nothing when none is.
  std::optional<std::string> other_spelling(const Place& place);

  bool trusted_owner(uid_t owner) const;
  // Whether a user the run does not trust may put or move a name in the
  // folder: it is not sticky, and others may write it or it is theirs. A
  // folder that cannot be looked at counts as open.
  bool open_to_others(const struct stat& folder) const;
  bool open_to_others(int folder) const;

 private:
  Place walk(Descriptor current, int at, bool literal, std::string text,
             std::vector<std::string> given, std::string name, std::string shown);

  HomeFacts home_;
  // Folders reached, by the text of their path up to its last separator.
  std::map<std::string, int, std::less<>> folders_;
  std::vector<Descriptor> held_;
};

}  // namespace bbs
