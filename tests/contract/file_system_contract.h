// What every FileSystem promises (platform.h), written once as a table of
// cases and held against each file system through a folder of its own: the
// memory file system of the unit tests, and the host's on a temporary
// folder (POSIX natively, Windows in the cross build under Wine).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace bbs::contract {

// The folder a case runs in, reached through the file system under test and,
// to place and look at the bytes, beside it by the folder's own means.
class CaseFolder {
 public:
  virtual ~CaseFolder() = default;
  virtual FileSystem& files() = 0;
  // The DOS path of a name in the folder ("Data\\AllUsers.dat").
  virtual std::string path(std::string_view name) const = 0;

  virtual void put(std::string_view name, std::string_view bytes) = 0;
  virtual void make_directory(std::string_view name) = 0;
  // Another program's bytes added at the end of the file.
  virtual void add_to(std::string_view name, std::string_view bytes) = 0;
  // Another program's new file put in place of the one at the name; false
  // where the system refuses while the old one is open.
  virtual bool replace(std::string_view name, std::string_view bytes) = 0;
  // Nothing when no file is at the name.
  virtual std::optional<std::string> contents(std::string_view name) const = 0;
  // The names in the folder as it spells them, in byte order.
  virtual std::vector<std::string> names() const = 0;

  // Whether PreScan.bat and PRESCAN.BAT can stand side by side.
  virtual bool holds_names_apart_by_case() const = 0;
  // A device's name (the null device) where the system has devices.
  virtual std::optional<std::string> device() const = 0;
};

using FolderMaker = std::function<std::unique_ptr<CaseFolder>()>;

// What a case saw: the first error met and a record of what it found.
struct Outcome {
  FsError error = FsError::None;
  std::string seen;
  // Why the folder cannot stage the case; empty when it ran.
  std::string skipped;
};

struct Wanted {
  FsError error = FsError::None;
  std::string seen;
};

enum class Needs { Nothing, NamesApartByCase, Device };

// A file or, with `directory`, a folder there before the case starts.
struct Placed {
  std::string name;
  std::string bytes;
  bool directory = false;
};

struct FileSystemCase {
  std::string name;  // letters and digits, the test's name
  std::vector<Placed> given;
  std::function<Outcome(CaseFolder&)> act;
  Wanted want;
  Needs needs = Needs::Nothing;
};

const std::vector<FileSystemCase>& file_system_cases();

struct ContractRun {
  FolderMaker make_folder;
  const FileSystemCase* held_case;
};

// Every case on folders from this maker, for INSTANTIATE_TEST_SUITE_P.
std::vector<ContractRun> contract_runs(const FolderMaker& make_folder);
std::string run_name(const ::testing::TestParamInfo<ContractRun>& info);
void PrintTo(const ContractRun& run, std::ostream* out);

class FileSystemContract : public ::testing::TestWithParam<ContractRun> {};

}  // namespace bbs::contract
