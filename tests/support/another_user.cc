#include "another_user.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace bbs::testing {

namespace fs = std::filesystem;

std::string another_user_missing(const std::string& user) {
  if (!getpwnam(user.c_str())) return "no user " + user + " on this machine";
  if (access("/usr/bin/setpriv", X_OK) != 0) return "no /usr/bin/setpriv (util-linux)";
  return "";
}

ReachablePrograms::~ReachablePrograms() {
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

const std::string& ReachablePrograms::of(const std::string& built) {
  if (auto found = copies_.find(built); found != copies_.end()) return found->second;
  if (folder_.empty()) {
    // /tmp rather than TMPDIR: a TMPDIR of the user's own may be as closed
    // as the checkout.
    std::string pattern = "/tmp/bbs-programs-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed under /tmp");
    folder_ = pattern;
    if (chmod(folder_.c_str(), 0755) != 0) throw std::runtime_error("chmod failed: " + folder_);
  }
  fs::path copy = fs::path(folder_) / fs::path(built).filename();
  fs::copy_file(built, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms(0755));
  return copies_[built] = copy.string();
}

}  // namespace bbs::testing
