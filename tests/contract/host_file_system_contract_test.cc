// The file-system contract held against this machine's own file system, on a
// temporary folder: POSIX in the native build, Windows in the cross build
// run under Wine. The folder's bytes are placed and read with the standard
// library, never through the file system under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "file_system_contract.h"

namespace bbs::contract {
namespace {

namespace fs = std::filesystem;

fs::path fresh_folder() {
  std::random_device random;
  for (;;) {
    fs::path folder = fs::temp_directory_path() / ("bbs-contract-" + std::to_string(random()));
    // create_directory gives false when the name is already there, and another number is tried; a
    // real failure throws, so the loop does not spin on it.
    if (fs::create_directory(folder)) return folder;
  }
}

// Whether A.PROBE is another name than a.probe here.
bool names_apart_by_case(const fs::path& folder) {
  // The stream is a temporary, closed at the end of the statement. The probe file has to be
  // removed again, or it would turn up in the listings the cases compare.
  std::ofstream(folder / "a.probe").put('x');
  bool apart = !fs::exists(folder / "A.PROBE");
  fs::remove(folder / "a.probe");
  return apart;
}

class HostFolder : public CaseFolder {
 public:
  HostFolder() : root_(fresh_folder()), apart_by_case_(names_apart_by_case(root_)) {}
  ~HostFolder() override {
    // With an error code a failed removal is ignored rather than thrown out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  FileSystem& files() override { return *host_.platform().files; }
  std::string path(std::string_view name) const override {
    // The backslash is used on POSIX as well, so the file system under test gets DOS separators
    // there too.
    return root_.string() + "\\" + std::string(name);
  }
  void put(std::string_view name, std::string_view bytes) override {
    // Binary keeps CR LF and other control bytes as given; the temporary stream is flushed and
    // closed before the call returns.
    std::ofstream(native(name), std::ios::binary).write(bytes.data(), bytes.size());
  }
  void make_directory(std::string_view name) override { fs::create_directory(native(name)); }
  void add_to(std::string_view name, std::string_view bytes) override {
    std::ofstream(native(name), std::ios::binary | std::ios::app).write(bytes.data(), bytes.size());
  }
  bool replace(std::string_view name, std::string_view bytes) override {
    // Written under another name and then moved, because writing to the name itself would change
    // the open file instead of replacing it. If the move is refused, the extra file is removed
    // again.
    put("replacement", bytes);
    std::error_code refused;
    fs::rename(native("replacement"), native(name), refused);
    if (refused) fs::remove(native("replacement"));
    return !refused;
  }
  std::optional<std::string> contents(std::string_view name) const override {
    if (!fs::is_regular_file(native(name))) return std::nullopt;
    std::ifstream in(native(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> names() const override {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_))
      found.push_back(entry.path().filename().string());
    // The directory iterator promises no order, and the records are compared as text.
    std::sort(found.begin(), found.end());
    return found;
  }
  bool holds_names_apart_by_case() const override { return apart_by_case_; }
  std::optional<std::string> device() const override { return BBS_DEVICE_PATH; }

 private:
  fs::path native(std::string_view name) const {
    std::string relative(name);
    // Forward slashes separate folders on both systems, while on POSIX a backslash would become
    // part of the name.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return root_ / relative;
  }

  HostPlatform host_;
  // Must stay declared before apart_by_case_: members are initialised in this order, and the probe
  // needs the folder to be there.
  fs::path root_;
  bool apart_by_case_;
};

INSTANTIATE_TEST_SUITE_P(Host, FileSystemContract, ::testing::ValuesIn(contract_runs([] {
                           return std::make_unique<HostFolder>();
                         })),
                         run_name);

}  // namespace
}  // namespace bbs::contract
