// The file-system contract held against the memory file system that the
// unit tests run on, so that what they show holds on the real ones too.
#include <gtest/gtest.h>

#include <algorithm>

#include "file_system_contract.h"
#include "memory_file_system.h"

namespace bbs::contract {
namespace {

constexpr const char* kRoot = "BBS";

class MemoryFolder : public CaseFolder {
 public:
  MemoryFolder() { files_.add_directory(kRoot); }

  FileSystem& files() override { return files_; }
  std::string path(std::string_view name) const override {
    return std::string(kRoot) + "\\" + std::string(name);
  }
  void put(std::string_view name, std::string_view bytes) override {
    files_.put(path(name), std::string(bytes));
  }
  void make_directory(std::string_view name) override { files_.add_directory(path(name)); }
  void add_to(std::string_view name, std::string_view bytes) override {
    files_.bytes_of(inner(name)) += bytes;
  }
  bool replace(std::string_view name, std::string_view bytes) override {
    put(name, bytes);
    return true;
  }
  std::optional<std::string> contents(std::string_view name) const override {
    if (!files_.exists(path(name))) return std::nullopt;
    return files_.contents(path(name));
  }
  std::vector<std::string> names() const override { return files_.names_in(kRoot); }
  bool holds_names_apart_by_case() const override { return true; }
  std::optional<std::string> device() const override { return std::nullopt; }

 private:
  // The fake's own spelling of the path: forward slashes.
  std::string inner(std::string_view name) const {
    std::string p = path(name);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
  }

  testing::MemoryFileSystem files_;
};

INSTANTIATE_TEST_SUITE_P(Memory, FileSystemContract, ::testing::ValuesIn(contract_runs([] {
                           return std::make_unique<MemoryFolder>();
                         })),
                         run_name);

}  // namespace
}  // namespace bbs::contract
