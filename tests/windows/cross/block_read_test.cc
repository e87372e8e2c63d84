// The scan's block reads on Windows, on the real file system: a block that
// another program's byte-range lock refuses (ERROR_LOCK_VIOLATION, injected
// here, since Wine does not enforce such locks on reads) is read field by
// field, so a lock off the fields stops nothing and a lock on a field stops
// the run as a field read would.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "block_reader.h"
#include "console.h"
#include "host_files.h"
#include "platform.h"
#include "platform/errors_win32.h"
#include "stops.h"

namespace bbs {
namespace {

struct Range {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// The real file, with every read that touches the range refused as Windows
// refuses it while another process holds a lock there.
class LockedRangeFile : public FileHandle {
 public:
  LockedRangeFile(std::unique_ptr<FileHandle> file, Range locked, int* reads)
      : file_(std::move(file)), locked_(locked), reads_(reads) {}
  FsError size(std::uint64_t* bytes) override { return file_->size(bytes); }
  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override {
    ++*reads_;
    *got = 0;
    if (offset < locked_.offset + locked_.length && locked_.offset < offset + count) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return win32_error_kind(GetLastError());
    }
    return file_->read_at(offset, data, count, got);
  }
  FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                   std::size_t* put) override {
    return file_->write_at(offset, data, count, put);
  }
  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override {
    return file_->append(data, count, put, at);
  }
  FsError truncate(std::uint64_t bytes) override { return file_->truncate(bytes); }
  FsError close() override { return file_->close(); }
  FsError still_named(std::string_view path, bool* same) override {
    return file_->still_named(path, same);
  }

 private:
  std::unique_ptr<FileHandle> file_;
  Range locked_;
  int* reads_;
};

class LockingFileSystem : public FileSystem {
 public:
  LockingFileSystem(FileSystem& files, Range locked) : files_(files), locked_(locked) {}
  FsError open(std::string_view path, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) override {
    std::unique_ptr<FileHandle> real;
    FsError error = files_.open(path, access, opening, &real);
    if (error == FsError::None)
      *file = std::make_unique<LockedRangeFile>(std::move(real), locked_, &reads);
    return error;
  }
  FsError probe(std::string_view path, FileProbe* found) override {
    return files_.probe(path, found);
  }
  FsError remove(std::string_view path) override { return files_.remove(path); }
  FsError rename(std::string_view from, std::string_view to) override {
    return files_.rename(from, to);
  }
  int reads = 0;

 private:
  FileSystem& files_;
  Range locked_;
};

class Captured : public Terminal {
 public:
  bool output_is_terminal() override { return false; }
  bool input_is_terminal() override { return false; }
  bool utf8() override { return true; }
  TerminalSize size() override { return {}; }
  std::optional<CursorPosition> cursor_position() override { return std::nullopt; }
  void write(std::string_view bytes) override { written += bytes; }
  void wait_for_key() override {}
  std::string written;
};

struct LockCase {
  const char* what;
  Range locked;
  bool stops;
};

TEST(WindowsBlockReads, ALockedBlockIsReadFieldByField) {
  char base[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, base), 0u);
  std::string path = std::string(base) + "bbs-locked-" + std::to_string(GetCurrentProcessId()) +
                     "-" + std::to_string(GetTickCount64()) + ".dat";
  // Ten records of 880 bytes, all fields empty but record 3's name "Ann".
  std::string bytes(880 * 10, '\0');
  bytes.replace(880 * 3 + 4, 4,
                "\x03"
                "Ann");
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(out);

  HostPlatform host;
  for (const LockCase& c : {LockCase{"off the fields", {880 * 3 + 500, 100}, false},
                            LockCase{"on record 3's name", {880 * 3 + 5, 1}, true}}) {
    LockingFileSystem files(*host.platform().files, c.locked);
    Captured terminal;
    StreamConsole console(terminal);
    RunContext context;
    context.program_name = "Tarvendo";
    context.platform = host.platform();
    context.platform.files = &files;
    context.console = &console;
    std::string names;
    bool stopped = false;
    try {
      ByteFile users = ByteFile::open(context, path, Site::UserFile);
      BlockReader blocks(users);
      for (double record = 1; record <= 9; ++record)
        names += read_length_prefixed_field(blocks, record, 880, kUserNameField) + "|";
      users.close();
    } catch (const RunEnded&) {
      stopped = true;
    }
    EXPECT_EQ(stopped, c.stops) << c.what << ": " << terminal.written;
    if (c.stops) {
      EXPECT_NE(terminal.written.find("Permission denied in module TARVENDO at address 0004:0005"),
                std::string::npos)
          << terminal.written;
    } else {
      EXPECT_EQ(names, "||Ann|||||||") << c.what;
      // The refused block, then the fields one by one (one read each when
      // empty, two for the name).
      EXPECT_EQ(files.reads, 1 + 8 + 2) << c.what;
    }
  }
  DeleteFileA(path.c_str());
}

}  // namespace
}  // namespace bbs
