// A file system that hands every call on to another and makes one of them,
// the n-th file call of the run (an opening, a probe, a removal, a move, or
// a call on an open file), go wrong: fail, stop short, or mark the moment
// at which the run would have been killed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"

namespace bbs::testing::sweep {

enum class SeamFault {
  None,
  Error,       // the call fails with the error given
  ShortWrite,  // a write puts half its bytes and says so, as on a full disk
  Kill,        // the moment before the call is kept, and the run goes on
  Meddle,      // another hand acts on the home before the call, which is then made
};

class FailingFileSystem : public FileSystem {
 public:
  // `killed` is called at the chosen call, before it is made, for a Kill or
  // a Meddle.
  FailingFileSystem(FileSystem& inner, int fail_at, SeamFault fault, FsError error,
                    std::function<void()> killed);

  FsError open(std::string_view path, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) override;
  FsError probe(std::string_view path, FileProbe* found) override;
  FsError remove(std::string_view path) override;
  FsError rename(std::string_view from, std::string_view to) override;
  std::string spelled(std::string_view path) override { return inner_.spelled(path); }
  std::vector<std::string> spellings(std::string_view path) override {
    return inner_.spellings(path);
  }
  bool is_directory(std::string_view path) override { return inner_.is_directory(path); }
  void set_home(std::string_view home_path) override { inner_.set_home(home_path); }

  // Every call so far, as "write_at BBS\Activity.001".
  const std::vector<std::string>& calls() const { return calls_; }
  // Every path the run wrote, created, removed or moved.
  const std::vector<std::string>& written() const { return written_; }

  // For the open files: counts the call and says what to do with it.
  enum class Turn { Pass, Fail, Short };
  Turn next(const std::string& call);
  FsError error() const { return error_; }

 private:
  FileSystem& inner_;
  int fail_at_;
  SeamFault fault_;
  FsError error_;
  std::function<void()> killed_;
  std::vector<std::string> calls_;
  std::vector<std::string> written_;
};

}  // namespace bbs::testing::sweep
