// A home's files on disk: placed from a Home, read back into one.
#pragma once

#include <string>

#include "sweep.h"

namespace bbs::testing::sweep {

// Places the files of a home in the directory (made, with its folders).
void place_home(const std::string& directory, const Home& home);
// The files and folders below the directory, by their path below it.
Home read_home(const std::string& directory);
void remove_tree(const std::string& directory);
// Every byte of a file; empty when there is none.
std::string read_file(const std::string& path);

}  // namespace bbs::testing::sweep
