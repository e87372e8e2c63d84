// The sweep with a second user: each scenario's run, on this machine's own
// file system as root, in a home of mode 0777 that is not sticky, where at
// the n-th file call another local user (nobody) swaps a name of the home
// (PreScan.new, Data, a log, a host file) for his link or his own file, for
// every n. After each run nothing outside the home has changed or reached
// the run, and no file the run leaves may be written by him.
#pragma once

#include <string>
#include <vector>

namespace bbs::testing::sweep {

// Why the sweep cannot be made here (not root, no other user); empty when
// it can.
std::string second_user_missing();

// Runs the sweep; gives one line for every run that broke the invariant.
std::vector<std::string> sweep_with_second_user();

}  // namespace bbs::testing::sweep
