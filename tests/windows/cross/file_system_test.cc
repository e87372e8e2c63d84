// What only Windows has of files, on a temporary directory of the real file
// system: openings with real share modes against another holder, the
// read-only attribute, names Windows refuses, links counted through the
// system's calls. What every file system promises is held in the contract
// (tests/contract), which runs here too.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "platform.h"
#include "platform/file_kind_win32.h"

namespace bbs {
namespace {

// Gives each test an empty directory of its own, the file system of the host platform, and a list
// of handles that play the other program. Handles in others_ belong to the fixture, which closes
// them before it clears the directory.
class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, base), 0u);
    // GetTempPathA gives a path that ends in a backslash, and this one ends in one too, so path()
    // can simply join. The process id and the tick count keep runs apart.
    dir_ = std::string(base) + "bbs-files-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount64()) + "\\";
    // Fails when the directory exists already, so a test stops rather than work among files left
    // by another.
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
  }

  void TearDown() override {
    // Comes first, since a handle opened without delete sharing would make the deletions below
    // fail.
    for (HANDLE h : others_) CloseHandle(h);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((dir_ + "*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::string name = entry.cFileName;
        // The search also lists the directory itself and its parent, which must not be touched.
        if (name == "." || name == "..") continue;
        // DeleteFileA refuses a read-only file, and one test leaves such a file. The check for a
        // directory uses the attributes read before this change.
        SetFileAttributesA((dir_ + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryA((dir_ + name).c_str());
        } else {
          DeleteFileA((dir_ + name).c_str());
        }
      } while (FindNextFileA(find, &entry));
      // The search is closed before the directory is removed, because an open search can keep the
      // directory in use.
      FindClose(find);
    }
    RemoveDirectoryA(dir_.c_str());
  }

  std::string path(const std::string& name) const { return dir_ + name; }

  // Another program's opening; invalid when refused.
  HANDLE other_opens(const std::string& name, DWORD access, DWORD share) {
    // OPEN_ALWAYS creates a missing file, so the tests also use this to put a file in place before
    // the opening they examine.
    HANDLE h = CreateFileA(path(name).c_str(), access, share, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // A test that closes such a handle early must take it off the list as well, or TearDown would
    // close it a second time.
    if (h != INVALID_HANDLE_VALUE) others_.push_back(h);
    return h;
  }

  FsError open(const std::string& name, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) {
    return files_->open(path(name), access, opening, file);
  }

  HostPlatform host_;
  // Taken from host_, which therefore has to stay declared before it.
  FileSystem* files_ = host_.platform().files;
  std::string dir_;
  std::vector<HANDLE> others_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

TEST_F(WindowsFiles, DenyNoneLetsOthersReadWriteAndDelete) {
  std::unique_ptr<FileHandle> file;
  ASSERT_EQ(open("Error.log", OpenAccess::ReadWrite, Opening::Log, &file), FsError::None);
  EXPECT_NE(other_opens("Error.log", kReadWrite, kShareAll), INVALID_HANDLE_VALUE);
  // The deletion is asked for while both handles are open, so it succeeds only when each of them
  // was opened with delete sharing.
  EXPECT_TRUE(DeleteFileA(path("Error.log").c_str()));
}

TEST_F(WindowsFiles, DenyNoneOpensBesideAnotherDenyNoneHolder) {
  ASSERT_NE(other_opens("AllUsers.dat", kReadWrite, kShareAll), INVALID_HANDLE_VALUE);
  // Windows checks sharing both ways: the new opening must also allow the reading and writing that
  // the first holder already has. A share mode too narrow for that would be refused here, whatever
  // access is asked for.
  for (OpenAccess access : {OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly}) {
    std::unique_ptr<FileHandle> file;
    EXPECT_EQ(open("AllUsers.dat", access, Opening::Existing, &file), FsError::None);
  }
}

TEST_F(WindowsFiles, CompatibilityModeKeepsOtherWritersOut) {
  std::unique_ptr<FileHandle> file;
  ASSERT_EQ(open("PreScan.bat", OpenAccess::WriteOnly, Opening::NewBatch, &file), FsError::None);
  // The other program shares everything, so the refusal can only come from the share mode of the
  // handle opened above.
  EXPECT_EQ(other_opens("PreScan.bat", GENERIC_WRITE, kShareAll), INVALID_HANDLE_VALUE);
  // Read straight after the refused opening, since a later system call could replace the error
  // code.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // A reader has to share writing itself, because the batch file is already open for writing.
  EXPECT_NE(other_opens("PreScan.bat", GENERIC_READ, kShareAll), INVALID_HANDLE_VALUE)
      << "readers may still look";
}

TEST_F(WindowsFiles, AHolderThatSharesNothingIsAShareViolation) {
  // A share mode of 0 refuses every later opening for reading or writing, so each of the nine
  // combinations below must give the same answer and not one that depends on the way of opening.
  ASSERT_NE(other_opens("PreScan.bat", kReadWrite, 0), INVALID_HANDLE_VALUE);
  for (Opening opening : {Opening::Existing, Opening::Log, Opening::NewBatch}) {
    for (OpenAccess access : {OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly}) {
      std::unique_ptr<FileHandle> file;
      EXPECT_EQ(open("PreScan.bat", access, opening, &file), FsError::ShareViolation);
    }
  }
  // A removal needs access for deletion, which the holder does not share either.
  EXPECT_EQ(files_->remove(path("PreScan.bat")), FsError::ShareViolation);
}

// The test of whether a file is there opens nothing, so it is not refused by
// a holder that shares nothing.
TEST_F(WindowsFiles, TheProbeIsNotRefusedByAHolderThatSharesNothing) {
  FileProbe found;
  HANDLE held = other_opens("AllUsers.dat", kReadWrite, 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(held, "abc", 3, &put, nullptr));
  EXPECT_EQ(files_->probe(path("AllUsers.dat"), &found), FsError::None);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.bytes, 3u);
}

TEST_F(WindowsFiles, AReadOnlyFileOpensOnlyForReading) {
  ASSERT_NE(other_opens("ConfDesc.dat", kReadWrite, kShareAll), INVALID_HANDLE_VALUE);
  // Only the file is needed here. Its handle is closed and dropped from the list before the file
  // is made read-only.
  CloseHandle(others_.back());
  others_.pop_back();
  ASSERT_TRUE(SetFileAttributesA(path("ConfDesc.dat").c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine keeps the attribute in the Unix permissions, which bind no root.
  HANDLE probe = CreateFileA(path("ConfDesc.dat").c_str(), GENERIC_WRITE, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "this system lets the user write read-only files";
  }
  std::unique_ptr<FileHandle> file;
  // Both kinds of access that include writing are refused, while reading is still granted below.
  EXPECT_EQ(open("ConfDesc.dat", OpenAccess::ReadWrite, Opening::Existing, &file),
            FsError::AccessDenied);
  EXPECT_EQ(open("ConfDesc.dat", OpenAccess::WriteOnly, Opening::Existing, &file),
            FsError::AccessDenied);
  EXPECT_EQ(open("ConfDesc.dat", OpenAccess::ReadOnly, Opening::Existing, &file), FsError::None);
}

TEST_F(WindowsFiles, NamesWindowsCannotHoldAreBadNames) {
  std::unique_ptr<FileHandle> file;
  EXPECT_EQ(open("bad|name", OpenAccess::ReadWrite, Opening::Existing, &file), FsError::BadName);
  EXPECT_EQ(files_->open(std::string("Error.log\0x", 11), OpenAccess::ReadWrite, Opening::Existing,
                         &file),
            FsError::BadName);
}

// A device at the batch file's name would take the batch text; Windows can
// remove no device to make a file in its place (the other openings are the
// contract's).
TEST_F(WindowsFiles, ABatchFileOpeningRefusesADevice) {
  std::unique_ptr<FileHandle> file;
  EXPECT_EQ(files_->open("NUL", OpenAccess::WriteOnly, Opening::NewBatch, &file),
            FsError::DeviceError);
}

// The rule between the opening and the first byte, on the information a
// handle gives: injected, since Wine shows no reparse point of its own.
TEST(OpenedFileKind, RefusesDevicesFoldersLinksAndSecondLinks) {
  // Each case gives the expected answer twice: for opening a file that must exist, and for the two
  // ways that may create or rewrite one, which are stricter. A second link or a reparse point
  // passes the first and is refused by the others.
  struct Case {
    const char* name;
    DWORD type;
    DWORD attributes;
    DWORD links;
    FsError existing;
    FsError written_anew;
  };
  for (const Case& c : {
           Case{"plain", FILE_TYPE_DISK, FILE_ATTRIBUTE_NORMAL, 1, FsError::None, FsError::None},
           Case{"two links", FILE_TYPE_DISK, FILE_ATTRIBUTE_NORMAL, 2, FsError::None,
                FsError::AccessDenied},
           Case{"reparse point", FILE_TYPE_DISK, FILE_ATTRIBUTE_REPARSE_POINT, 1, FsError::None,
                FsError::AccessDenied},
           Case{"folder", FILE_TYPE_DISK, FILE_ATTRIBUTE_DIRECTORY, 1, FsError::AccessDenied,
                FsError::AccessDenied},
           Case{"pipe", FILE_TYPE_PIPE, 0, 0, FsError::DeviceError, FsError::DeviceError},
           Case{"device", FILE_TYPE_CHAR, 0, 0, FsError::DeviceError, FsError::DeviceError},
       }) {
    // The fields not set below stay zero, so the answer can rest on the type, the attributes and
    // the number of links alone.
    BY_HANDLE_FILE_INFORMATION info{};
    info.dwFileAttributes = c.attributes;
    info.nNumberOfLinks = c.links;
    EXPECT_EQ(opened_file_kind(c.type, info, Opening::Existing), c.existing) << c.name;
    EXPECT_EQ(opened_file_kind(c.type, info, Opening::Log), c.written_anew) << c.name;
    EXPECT_EQ(opened_file_kind(c.type, info, Opening::NewBatch), c.written_anew) << c.name;
  }
}

// A second name of the user file at a log's name would take the entry into
// the user file; at the batch file's name the batch text.
TEST_F(WindowsFiles, AHardLinkIsNeitherAppendedToNorWrittenThrough) {
  HANDLE users = other_opens("AllUsers.dat", kReadWrite, kShareAll);
  ASSERT_NE(users, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(users, "users", 5, &written, nullptr));
  CloseHandle(users);
  others_.pop_back();
  // From here on the user file has three names. Opening any of them reaches the same bytes, and
  // the count of links is what gives this away.
  ASSERT_TRUE(CreateHardLinkA(path("Activity.001").c_str(), path("AllUsers.dat").c_str(), nullptr));
  ASSERT_TRUE(CreateHardLinkA(path("PreScan.new").c_str(), path("AllUsers.dat").c_str(), nullptr));
  std::unique_ptr<FileHandle> file;
  EXPECT_EQ(open("Activity.001", OpenAccess::ReadWrite, Opening::Log, &file),
            FsError::AccessDenied);
  // Unlike the log, the batch file does open, although its name was a link a moment ago. What is
  // written through this handle must therefore go to a file of its own.
  ASSERT_EQ(open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch, &file), FsError::None);
  const std::uint8_t line[] = {'@', 'E'};
  std::size_t put = 0;
  ASSERT_EQ(file->write_at(0, line, 2, &put), FsError::None);
  EXPECT_EQ(file->close(), FsError::None);
  FileProbe found;
  EXPECT_EQ(files_->probe(path("AllUsers.dat"), &found), FsError::None);
  EXPECT_EQ(found.bytes, 5u) << "the user file is untouched";
}

// What another user put at the batch file's name is removed and a new
// file made: nothing of it is taken over.
TEST_F(WindowsFiles, APlantedBatchFileIsReplacedNotTakenOver) {
  HANDLE planted = other_opens("PreScan.new", kReadWrite, kShareAll);
  ASSERT_NE(planted, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(planted, "echo pwned", 10, &written, nullptr));
  CloseHandle(planted);
  others_.pop_back();
  std::unique_ptr<FileHandle> file;
  ASSERT_EQ(open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch, &file), FsError::None);
  std::uint64_t bytes = 1;
  EXPECT_EQ(file->size(&bytes), FsError::None);
  EXPECT_EQ(bytes, 0u);
  // A file that another program still has open is another run's: the
  // refusal names the batch file's writing name.
  std::unique_ptr<FileHandle> second;
  EXPECT_EQ(open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch, &second),
            FsError::ShareViolation);
  EXPECT_EQ(files_->last_failure().path, path("PreScan.new"));
}

// Where what stands at the batch file's name may not be replaced (a folder;
// a read-only file too, where the system binds the user running), the
// opening stops and leaves it, and nothing of the run beside it.
TEST_F(WindowsFiles, ABatchNameThatMayNotBeClearedStopsTheOpening) {
  ASSERT_TRUE(CreateDirectoryA(path("PreScan.new").c_str(), nullptr));
  std::unique_ptr<FileHandle> file;
  EXPECT_EQ(open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch, &file),
            FsError::AccessDenied);
  EXPECT_TRUE(files_->is_directory(path("PreScan.new"))) << "left as it was";
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(path("*").c_str(), &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  int names = 0;
  do {
    if (entry.cFileName[0] != '.') ++names;
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  EXPECT_EQ(names, 1) << "nothing made beside it";
}

// Closes the handle it is given after 400 ms, as a holder that lets go.
DWORD WINAPI let_go_soon(void* handle) {
  Sleep(400);
  CloseHandle(static_cast<HANDLE>(handle));
  return 0;
}

// A holder that lets go within the wait is waited out; one that stays is
// given up after the wait, which the account then tells.
TEST_F(WindowsFiles, AHolderThatLetsGoInTimeIsWaitedOut) {
  HANDLE held = other_opens("AllUsers.dat", kReadWrite, FILE_SHARE_READ);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  files_->wait_for_passing_locks(500);
  std::unique_ptr<FileHandle> file;
  DWORD start = GetTickCount();
  EXPECT_EQ(open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing, &file),
            FsError::ShareViolation);
  EXPECT_GE(GetTickCount() - start, 450u);
  EXPECT_GE(files_->last_failure().waited_ms, 500u);
  EXPECT_EQ(open("AllUsers.dat", OpenAccess::ReadOnly, Opening::Existing, &file), FsError::None)
      << "a deny-write holder lets readers in at once";
  file.reset();
  files_->wait_for_passing_locks(10000);
  HANDLE letting_go = CreateThread(nullptr, 0, let_go_soon, held, 0, nullptr);
  ASSERT_NE(letting_go, nullptr);
  others_.pop_back();
  start = GetTickCount();
  EXPECT_EQ(open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing, &file), FsError::None);
  EXPECT_LT(GetTickCount() - start, 5000u);
  WaitForSingleObject(letting_go, INFINITE);
  CloseHandle(letting_go);
}

// The wide calls with the long-path prefix: a home far past the 260
// characters of the ANSI calls, every operation of a run inside it.
TEST_F(WindowsFiles, AHomeOfAnyLengthWorks) {
  std::string home = dir_;
  for (int i = 0; i < 6; ++i) {
    home += std::string(50, static_cast<char>('a' + i)) + "\\";
    std::wstring wide = L"\\\\?\\" + std::wstring(home.begin(), home.end());
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr)) << GetLastError();
  }
  ASSERT_GT(home.size(), 300u);
  std::unique_ptr<FileHandle> file;
  ASSERT_EQ(files_->open(home + "PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch, &file),
            FsError::None);
  const std::uint8_t line[] = {'@', 'E', 'c', 'h', 'o'};
  std::size_t put = 0;
  EXPECT_EQ(file->write_at(0, line, 5, &put), FsError::None);
  EXPECT_EQ(files_->rename(home + "PreScan.new", home + "PreScan.bat"), FsError::None);
  EXPECT_EQ(file->close(), FsError::None);
  EXPECT_EQ(files_->spelled(home + "PRESCAN.BAT"), home + "PreScan.bat");
  FileProbe found;
  EXPECT_EQ(files_->probe(home + "PreScan.bat", &found), FsError::None);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.bytes, 5u);
  ASSERT_EQ(files_->open(home + "Activity.001", OpenAccess::ReadWrite, Opening::Log, &file),
            FsError::None);
  EXPECT_EQ(file->close(), FsError::None);
  EXPECT_TRUE(files_->is_directory(home));
  EXPECT_EQ(files_->remove(home + "PreScan.bat"), FsError::None);
  EXPECT_EQ(files_->remove(home + "Activity.001"), FsError::None);
  EXPECT_EQ(files_->open(home + "Missing.dat", OpenAccess::ReadOnly, Opening::Existing, &file),
            FsError::FileNotFound);
  EXPECT_EQ(files_->last_failure().path, home + "Missing.dat") << "shown without the prefix";
  for (int i = 5; i >= 0; --i) {
    std::wstring wide = L"\\\\?\\" + std::wstring(home.begin(), home.end());
    RemoveDirectoryW(wide.c_str());
    home.resize(home.size() - 51);
  }
}

}  // namespace
}  // namespace bbs
