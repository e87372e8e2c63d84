// A temporary BBS home directory on disk, removed with everything in it when
// the test ends, and reading and writing its files.
#pragma once

#include <string>

#include "host_builder.h"

namespace bbs::testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  // The directory, without a trailing separator.
  const std::string& path() const { return path_; }
  // The directory as HOMEPATH names it: with the trailing separator.
  std::string homepath() const { return path_ + "/"; }

  void build(const HostDescription& host);
  void write(const std::string& relative, const std::string& bytes);
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void remove(const std::string& relative);
  void make_directory(const std::string& relative);

 private:
  std::string path_;
};

}  // namespace bbs::testing
