// Running a built program as another local user (nobody, daemon): the
// checkout may lie in a folder that user cannot enter (a home of mode 0700,
// a folder made by mktemp -d), so the program is run from a copy in a
// temporary folder that every user can enter.
#pragma once

#include <map>
#include <string>

namespace bbs::testing {

// Why the programs cannot be run as `user` here (no such user, no setpriv);
// empty when they can. A test skips with this text rather than fail.
std::string another_user_missing(const std::string& user = "nobody");

// Copies of built programs in a folder of mode 0755 under /tmp, removed
// with the object. Each program is copied once, on the first ask.
class ReachablePrograms {
 public:
  ReachablePrograms() = default;
  ~ReachablePrograms();
  ReachablePrograms(const ReachablePrograms&) = delete;
  ReachablePrograms& operator=(const ReachablePrograms&) = delete;

  // The copy of the program at `built`; throws when it cannot be made.
  const std::string& of(const std::string& built);

 private:
  std::string folder_;
  std::map<std::string, std::string> copies_;
};

}  // namespace bbs::testing
