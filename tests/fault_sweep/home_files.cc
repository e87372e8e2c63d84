/*
 * Moves a home between its in-memory map and a real directory, with kFolder as the content that
 * marks a folder. Names are paths relative to the directory, with forward slashes when read back.
 */
#include "home_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bbs::testing::sweep {

namespace fs = std::filesystem;

void place_home(const std::string& directory, const Home& home) {
  fs::create_directories(directory);
  for (const auto& [name, bytes] : home) {
    fs::path path = fs::path(directory) / name;
    if (bytes == kFolder) {
      fs::create_directories(path);
      continue;
    }
    // A name may hold folders of its own, which must exist before the file can be opened.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

Home read_home(const std::string& directory) {
  Home home;
  std::error_code ignored;
  // With the error code, a missing directory yields an empty home instead of an exception.
  for (auto it = fs::recursive_directory_iterator(directory, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    std::string name = fs::relative(it->path(), directory).generic_string();
    // Tested first, because is_directory() follows links and would report a link to a folder as a
    // folder.
    if (it->is_symlink()) {
      home[name] = "symbolic link to " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      home[name] = kFolder;
    } else {
      home[name] = read_file(it->path().string());
    }
  }
  return home;
}

std::string read_file(const std::string& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void remove_tree(const std::string& directory) {
  std::error_code ignored;
  // Does not throw on a file system error, so destructors can call it.
  fs::remove_all(directory, ignored);
}

}  // namespace bbs::testing::sweep
