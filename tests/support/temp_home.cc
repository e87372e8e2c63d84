/*
 * Creates a uniquely named directory, fills it from a host description or file by file, and
 * deletes the whole tree in the destructor. The methods that take a relative path join it to
 * path_, which the constructor sets.
 */
#include "temp_home.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bbs::testing {

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

}  // namespace

TempHome::TempHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bbs-home-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempHome::~TempHome() {
  // FTW_DEPTH visits the contents before their directory, as remove takes only empty directories;
  // FTW_PHYS removes links without following them.
  nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void TempHome::build(const HostDescription& host) {
  std::string error;
  if (!write_host_home(path_, host, &error)) throw std::runtime_error(error);
}

void TempHome::write(const std::string& relative, const std::string& bytes) {
  std::ofstream out(path_ + "/" + relative, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + relative);
}

// A file that cannot be opened reads as an empty string.
std::string TempHome::read(const std::string& relative) const {
  std::ifstream in(path_ + "/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempHome::exists(const std::string& relative) const {
  struct stat info;
  return lstat((path_ + "/" + relative).c_str(), &info) == 0;
}

void TempHome::remove(const std::string& relative) {
  ::remove((path_ + "/" + relative).c_str());
}

void TempHome::make_directory(const std::string& relative) {
  ::mkdir((path_ + "/" + relative).c_str(), 0777);
}

}  // namespace bbs::testing
