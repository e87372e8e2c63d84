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

class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, base), 0u);
    dir_ = std::string(base) + "bbs-files-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount64()) + "\\";
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
  }

  void TearDown() override {
    for (HANDLE h : others_) CloseHandle(h);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((dir_ + "*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        SetFileAttributesA((dir_ + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryA((dir_ + name).c_str());
        } else {
          DeleteFileA((dir_ + name).c_str());
        }
      } while (FindNextFileA(find, &entry));
      FindClose(find);
    }
    RemoveDirectoryA(dir_.c_str());
  }

  std::string path(const std::string& name) const { return dir_ + name; }

  // Another program's opening; invalid when refused.
  HANDLE other_opens(const std::string& name, DWORD access, DWORD share) {
    HANDLE h = CreateFileA(path(name).c_str(), access, share, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) others_.push_back(h);
    return h;
  }

  FsError open(const std::string& name, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) {
    return files_->open(path(name), access, opening, file);
  }

  HostPlatform host_;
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
  EXPECT_TRUE(DeleteFileA(path("Error.log").c_str()));
}

TEST_F(WindowsFiles, DenyNoneOpensBesideAnotherDenyNoneHolder) {
  ASSERT_NE(other_opens("AllUsers.dat", kReadWrite, kShareAll), INVALID_HANDLE_VALUE);
  for (OpenAccess access : {OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly}) {
    std::unique_ptr<FileHandle> file;
    EXPECT_EQ(open("AllUsers.dat", access, Opening::Existing, &file), FsError::None);
  }
}

TEST_F(WindowsFiles, CompatibilityModeKeepsOtherWritersOut) {
  std::unique_ptr<FileHandle> file;
  ASSERT_EQ(open("PreScan.bat", OpenAccess::WriteOnly, Opening::NewBatch, &file), FsError::None);
  EXPECT_EQ(other_opens("PreScan.bat", GENERIC_WRITE, kShareAll), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_NE(other_opens("PreScan.bat", GENERIC_READ, kShareAll), INVALID_HANDLE_VALUE)
      << "readers may still look";
}

TEST_F(WindowsFiles, AHolderThatSharesNothingIsAShareViolation) {
  ASSERT_NE(other_opens("PreScan.bat", kReadWrite, 0), INVALID_HANDLE_VALUE);
  for (Opening opening : {Opening::Existing, Opening::Log, Opening::NewBatch}) {
    for (OpenAccess access : {OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly}) {
      std::unique_ptr<FileHandle> file;
      EXPECT_EQ(open("PreScan.bat", access, opening, &file), FsError::ShareViolation);
    }
  }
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
  ASSERT_TRUE(CreateHardLinkA(path("Activity.001").c_str(), path("AllUsers.dat").c_str(), nullptr));
  ASSERT_TRUE(CreateHardLinkA(path("PreScan.new").c_str(), path("AllUsers.dat").c_str(), nullptr));
  std::unique_ptr<FileHandle> file;
  EXPECT_EQ(open("Activity.001", OpenAccess::ReadWrite, Opening::Log, &file),
            FsError::AccessDenied);
  ASSERT_EQ(open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch, &file), FsError::None);
  const std::uint8_t line[] = {'@', 'E'};
  std::size_t put = 0;
  ASSERT_EQ(file->write_at(0, line, 2, &put), FsError::None);
  EXPECT_EQ(file->close(), FsError::None);
  FileProbe found;
  EXPECT_EQ(files_->probe(path("AllUsers.dat"), &found), FsError::None);
  EXPECT_EQ(found.bytes, 5u) << "the user file is untouched";
}

}  // namespace
}  // namespace bbs
