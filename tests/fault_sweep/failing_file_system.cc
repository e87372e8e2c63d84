/*
 * Counts the file calls of a run and spoils the one whose number equals `fail_at_`. Calls by path
 * and calls on open files all pass through `next()`, which logs the call and rules whether it goes
 * ahead, fails or is cut short. `open()` wraps each handle it gets in a `FailingFile`, so calls on
 * that handle join the same count. Calls that are let through go to the inner file system.
 */
#include "failing_file_system.h"

namespace bbs::testing::sweep {

namespace {

// Keeps a reference to the file system that opened it, which must therefore outlive every open
// handle.
class FailingFile : public FileHandle {
 public:
  FailingFile(FailingFileSystem& files, std::string path, std::unique_ptr<FileHandle> inner)
      : files_(files), path_(std::move(path)), inner_(std::move(inner)) {}

  FsError size(std::uint64_t* bytes) override {
    if (files_.next("size " + path_) == FailingFileSystem::Turn::Fail) return files_.error();
    return inner_->size(bytes);
  }

  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override {
    *got = 0;
    // Only `Fail` is tested here, so a `ShortWrite` that falls on a read leaves it whole. A failed
    // read reports zero bytes, as `*got` is already cleared.
    if (files_.next("read_at " + path_) == FailingFileSystem::Turn::Fail) return files_.error();
    return inner_->read_at(offset, data, count, got);
  }

  FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                   std::size_t* put) override {
    *put = 0;
    FailingFileSystem::Turn turn = files_.next("write_at " + path_);
    if (turn == FailingFileSystem::Turn::Fail) return files_.error();
    // A short turn still returns the inner call's own result, so the caller must compare `*put`
    // with `count` to notice it.
    return inner_->write_at(offset, data, shortened(turn, count), put);
  }

  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override {
    *put = 0;
    FailingFileSystem::Turn turn = files_.next("append " + path_);
    if (turn == FailingFileSystem::Turn::Fail) return files_.error();
    // On a failed turn `*at` is left as the caller had it; only `*put` is cleared.
    return inner_->append(data, shortened(turn, count), put, at);
  }

  FsError truncate(std::uint64_t bytes) override {
    if (files_.next("truncate " + path_) == FailingFileSystem::Turn::Fail) return files_.error();
    return inner_->truncate(bytes);
  }

  FsError still_named(std::string_view path, bool* same) override {
    // The log names the path asked about, not the one this handle was opened by.
    if (files_.next("still_named " + std::string(path)) == FailingFileSystem::Turn::Fail)
      return files_.error();
    return inner_->still_named(path, same);
  }

  FsError take_place_of(std::string_view path) override {
    if (files_.next("take_place_of " + std::string(path)) == FailingFileSystem::Turn::Fail)
      return files_.error();
    return inner_->take_place_of(path);
  }

  FsError close() override {
    if (files_.next("close " + path_) == FailingFileSystem::Turn::Fail) {
      (void)inner_->close();  // a failed close still lets the file go
      return files_.error();
    }
    return inner_->close();
  }

 private:
  // A write stopped short puts the first half of its bytes.
  static std::size_t shortened(FailingFileSystem::Turn turn, std::size_t count) {
    // Rounds down: 7 bytes become 3, and a single byte becomes 0.
    return turn == FailingFileSystem::Turn::Short ? count / 2 : count;
  }

  FailingFileSystem& files_;
  std::string path_;
  std::unique_ptr<FileHandle> inner_;
};

}  // namespace

FailingFileSystem::FailingFileSystem(FileSystem& inner, int fail_at, SeamFault fault, FsError error,
                                     std::function<void()> killed)
    : inner_(inner), fail_at_(fail_at), fault_(fault), error_(error), killed_(std::move(killed)) {}

FailingFileSystem::Turn FailingFileSystem::next(const std::string& call) {
  calls_.push_back(call);
  // The call is logged before this test, so numbering starts at 1: with `fail_at_` 3, two calls
  // pass and the third is hit. Zero or less never matches, which gives a run without faults.
  if (static_cast<int>(calls_.size()) != fail_at_) return Turn::Pass;
  switch (fault_) {
    case SeamFault::Error:
      return Turn::Fail;
    case SeamFault::ShortWrite:
      return Turn::Short;
    case SeamFault::Kill:
    case SeamFault::Meddle:
      // Runs before the inner call is made, so it sees the files as the earlier calls left them.
      killed_();
      return Turn::Pass;
    case SeamFault::None:
      break;
  }
  return Turn::Pass;
}

FsError FailingFileSystem::open(std::string_view path, OpenAccess access, Opening opening,
                                std::unique_ptr<FileHandle>* file) {
  std::string name(path);
  // Noted before the verdict, so a path counts as written even when its opening fails.
  if (access != OpenAccess::ReadOnly) written_.push_back(name);
  if (next("open " + name) == Turn::Fail) return error_;
  std::unique_ptr<FileHandle> inner;
  FsError error = inner_.open(path, access, opening, &inner);
  // `*file` is set only on success.
  if (error == FsError::None) *file = std::make_unique<FailingFile>(*this, name, std::move(inner));
  return error;
}

FsError FailingFileSystem::probe(std::string_view path, FileProbe* found) {
  *found = FileProbe{};
  if (next("probe " + std::string(path)) == Turn::Fail) return error_;
  return inner_.probe(path, found);
}

FsError FailingFileSystem::remove(std::string_view path) {
  written_.emplace_back(path);
  if (next("remove " + std::string(path)) == Turn::Fail) return error_;
  return inner_.remove(path);
}

FsError FailingFileSystem::rename(std::string_view from, std::string_view to) {
  written_.emplace_back(from);
  written_.emplace_back(to);
  if (next("rename " + std::string(from) + " " + std::string(to)) == Turn::Fail) return error_;
  return inner_.rename(from, to);
}

}  // namespace bbs::testing::sweep
