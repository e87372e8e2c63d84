// The fault sweep through the platform seam: each scenario's run, in this
// process, on a file system whose n-th file call fails, stops short or is
// the moment of a kill, for every n, with the invariant checked after each.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform.h"
#include "sweep.h"

namespace bbs::testing::sweep {

// Where the runs find their home: a file system and the home on it.
class SeamHome {
 public:
  virtual ~SeamHome() = default;
  virtual FileSystem& files() = 0;
  // As HOMEPATH gives it, ending in a separator.
  virtual std::string home_path() const = 0;
  // Empties the home and places these files in it.
  virtual void place(const Home& home) = 0;
  // The home's files; `names` are those the run may have made.
  virtual Home read(const std::set<std::string>& names) = 0;
};

// The memory file system of the tests.
std::unique_ptr<SeamHome> memory_home();
// This machine's own file system, on a temporary folder.
std::unique_ptr<SeamHome> disk_home();

// Runs the sweep; gives one line for every run that broke the invariant.
std::vector<std::string> sweep_through_seam(SeamHome& home, const std::string& label);

}  // namespace bbs::testing::sweep
