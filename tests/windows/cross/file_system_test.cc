// Files on Windows: openings with real share modes against another holder,
// the three ways of opening, transfers at explicit offsets and at the end,
// the test that opens nothing, the move into place, and the kinds of
// refusal, on a temporary directory of the real file system.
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

TEST_F(WindowsFiles, ALogOpeningCreatesAnEmptyFileUnderTheNameGiven) {
  std::unique_ptr<FileHandle> file;
  ASSERT_EQ(open("Activity.001", OpenAccess::ReadWrite, Opening::Log, &file), FsError::None);
  // The start value is one the call cannot rightly give, so a size that was never filled in shows
  // up.
  std::uint64_t size = 99;
  EXPECT_EQ(file->size(&size), FsError::None);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(file->close(), FsError::None);
  WIN32_FIND_DATAA entry;
  // Windows finds names without regard to case but reports them as stored. Searching in lower case
  // and getting the capital back proves that the name was not changed on creation.
  HANDLE find = FindFirstFileA(path("activity.001").c_str(), &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_STREQ(entry.cFileName, "Activity.001");
}

TEST_F(WindowsFiles, ReadsAndWritesAtExplicitOffsets) {
  std::unique_ptr<FileHandle> file;
  ASSERT_EQ(open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Log, &file), FsError::None);
  const std::uint8_t first[] = {'A', 'M'};
  const std::uint8_t later[] = {'P'};
  std::size_t put = 0;
  // Writing two bytes at offset 4 of an empty file makes it 4 + 2 = 6 bytes long. The later write
  // at offset 0 must not depend on where this one ended.
  ASSERT_EQ(file->write_at(4, first, 2, &put), FsError::None);
  EXPECT_EQ(put, 2u);
  ASSERT_EQ(file->write_at(0, later, 1, &put), FsError::None);
  std::uint64_t size = 0;
  EXPECT_EQ(file->size(&size), FsError::None);
  EXPECT_EQ(size, 6u);
  std::uint8_t back[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  std::size_t got = 0;
  // Eight bytes are asked for at offset 3 of 6, so three come back. The first is from the gap
  // before the written bytes, which puts 'A' at index 1.
  ASSERT_EQ(file->read_at(3, back, 8, &got), FsError::None);
  EXPECT_EQ(got, 3u) << "fewer at the end of the file";
  EXPECT_EQ(back[1], 'A');
  EXPECT_EQ(back[2], 'M');
  ASSERT_EQ(file->read_at(0, back, 1, &got), FsError::None);
  EXPECT_EQ(back[0], 'P');
  // Offset 100 lies far beyond the 6 bytes: the call succeeds and the count of 0 alone tells that
  // nothing was there.
  ASSERT_EQ(file->read_at(100, back, 4, &got), FsError::None);
  EXPECT_EQ(got, 0u) << "beyond the end is no error";
  ASSERT_EQ(file->truncate(1), FsError::None);
  EXPECT_EQ(file->size(&size), FsError::None);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(file->close(), FsError::None);
}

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
// a holder that shares nothing, and it creates no file.
TEST_F(WindowsFiles, TheProbeOpensAndCreatesNothing) {
  FileProbe found;
  EXPECT_EQ(files_->probe(path("ConfDesc.dat"), &found), FsError::None);
  // A missing file is a successful answer with exists false, not an error.
  EXPECT_FALSE(found.exists);
  EXPECT_EQ(GetFileAttributesA(path("ConfDesc.dat").c_str()), INVALID_FILE_ATTRIBUTES);
  // Shares nothing, so a probe that opened the file to learn its size would be refused here.
  HANDLE held = other_opens("AllUsers.dat", kReadWrite, 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(held, "abc", 3, &put, nullptr));
  EXPECT_EQ(files_->probe(path("AllUsers.dat"), &found), FsError::None);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.bytes, 3u);
  ASSERT_TRUE(CreateDirectoryA(path("Data").c_str(), nullptr));
  // A directory at the name is an error and not a file that exists. A missing folder on the way,
  // as in the next check, is told apart from a missing file, which gave None above.
  EXPECT_EQ(files_->probe(path("Data"), &found), FsError::AccessDenied);
  EXPECT_EQ(files_->probe(path("Missing\\AllUsers.dat"), &found), FsError::PathNotFound);
}

// Another program's line that arrives after the opening stays; the append
// follows it.
TEST_F(WindowsFiles, AnAppendGoesToTheEndAsItStandsThen) {
  std::unique_ptr<FileHandle> file;
  ASSERT_EQ(open("Activity.001", OpenAccess::ReadWrite, Opening::Log, &file), FsError::None);
  HANDLE other = other_opens("Activity.001", kReadWrite, kShareAll);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // The other handle is at offset 0 and makes the file 6 bytes long after it was opened here as
  // empty. An append that relied on the length seen at the opening would overwrite these bytes;
  // the right place is offset 6, and the file ends up 10 bytes long.
  ASSERT_TRUE(WriteFile(other, "theirs", 6, &written, nullptr));
  const std::uint8_t mine[] = {'m', 'i', 'n', 'e'};
  std::size_t put = 0;
  std::uint64_t at = 99;
  ASSERT_EQ(file->append(mine, 4, &put, &at), FsError::None);
  EXPECT_EQ(put, 4u);
  EXPECT_EQ(at, 6u) << "where the appended bytes went";
  std::uint8_t back[16] = {};
  std::size_t got = 0;
  ASSERT_EQ(file->read_at(0, back, sizeof back, &got), FsError::None);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), got), "theirsmine");
}

// Moved while still held, so that no other run can take it over between
// the last line and the move; the file of an earlier run is replaced.
TEST_F(WindowsFiles, TheBatchFileMovesIntoPlaceWhileStillHeld) {
  HANDLE old = other_opens("PreScan.bat", GENERIC_WRITE, kShareAll);
  ASSERT_NE(old, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(old, "old", 3, &written, nullptr));
  // The older file must be closed before the move, because Windows does not let a rename replace a
  // file that is open. The handle leaves the list so that it is not closed twice.
  CloseHandle(old);
  others_.pop_back();
  std::unique_ptr<FileHandle> file;
  ASSERT_EQ(open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch, &file), FsError::None);
  const std::uint8_t line[] = {'@', 'E', 'c', 'h', 'o'};
  std::size_t put = 0;
  ASSERT_EQ(file->write_at(0, line, 5, &put), FsError::None);
  std::unique_ptr<FileHandle> second;
  // As long as the first handle is open, a second run gets a share violation for the same name.
  EXPECT_EQ(open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch, &second),
            FsError::ShareViolation);
  // Moving a file that is still open works only if its handle shares deletion, so the batch
  // opening has to allow that while it keeps writers out.
  EXPECT_EQ(files_->rename(path("PreScan.new"), path("PreScan.bat")), FsError::None);
  EXPECT_EQ(file->close(), FsError::None);
  EXPECT_EQ(GetFileAttributesA(path("PreScan.new").c_str()), INVALID_FILE_ATTRIBUTES);
  FileProbe found;
  EXPECT_EQ(files_->probe(path("PreScan.bat"), &found), FsError::None);
  // Five bytes are the new text; the earlier file had three.
  EXPECT_EQ(found.bytes, 5u);
}

// A file put in place anew keeps the name of the one it replaces.
TEST_F(WindowsFiles, SpelledGivesTheNameTheDirectoryHolds) {
  ASSERT_NE(other_opens("PRESCAN.BAT", GENERIC_WRITE, kShareAll), INVALID_HANDLE_VALUE);
  // Both spellings reach the same file, and the answer takes the capitals from the directory. For
  // a name that is not there, the path comes back as it was given.
  EXPECT_EQ(files_->spelled(path("PreScan.bat")), path("PRESCAN.BAT"));
  EXPECT_EQ(files_->spelled(path("Missing.bat")), path("Missing.bat"));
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

TEST_F(WindowsFiles, RefusalsAreReportedByKind) {
  ASSERT_TRUE(CreateDirectoryA(path("Data").c_str(), nullptr));
  std::unique_ptr<FileHandle> file;
  EXPECT_EQ(open("Data", OpenAccess::ReadWrite, Opening::Existing, &file), FsError::AccessDenied)
      << "a directory where a file is expected";
  EXPECT_EQ(open("Missing\\AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing, &file),
            FsError::PathNotFound);
  // The bar cannot occur in a Windows file name, so this is a bad name and not a missing file.
  EXPECT_EQ(open("bad|name", OpenAccess::ReadWrite, Opening::Existing, &file), FsError::BadName);
  // The length of 11 keeps the zero byte and the letter after it in the string. Passed on as a C
  // string the name would end after 9 characters and mean Error.log, so it has to be refused
  // before that.
  EXPECT_EQ(files_->open(std::string("Error.log\0x", 11), OpenAccess::ReadWrite, Opening::Existing,
                         &file),
            FsError::BadName);
  EXPECT_EQ(files_->remove(path("Missing\\PreScan.bat")), FsError::PathNotFound);
  EXPECT_EQ(files_->remove(path("Data")), FsError::AccessDenied);
}

TEST_F(WindowsFiles, RemovingAFileThatIsGoneSaysItIsNotThere) {
  // The folder exists and just the file is missing, which is a different answer from the
  // PathNotFound that a missing folder gives.
  EXPECT_EQ(files_->remove(path("PreScan.bat")), FsError::FileNotFound);
}

// A device at a file's name would take the bytes, or hold the run until it
// answers: none is opened.
TEST_F(WindowsFiles, DevicesAreRefused) {
  for (Opening opening : {Opening::Existing, Opening::Log, Opening::NewBatch}) {
    std::unique_ptr<FileHandle> file;
    // The name is passed without the test's directory, as Windows takes it for the device wherever
    // it is used.
    EXPECT_EQ(files_->open("NUL", OpenAccess::WriteOnly, opening, &file), FsError::DeviceError);
    EXPECT_EQ(files_->open("NUL", OpenAccess::ReadOnly, Opening::Existing, &file),
              FsError::DeviceError);
  }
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

// Windows lets no rename replace a file that is open, so the host cannot
// put a new user file in its place meanwhile; a name that holds another
// file, or none, is told apart all the same.
TEST_F(WindowsFiles, AFileKnowsWhetherItsNameStillHoldsIt) {
  ASSERT_NE(other_opens("AllUsers.dat", kReadWrite, kShareAll), INVALID_HANDLE_VALUE);
  CloseHandle(others_.back());
  others_.pop_back();
  std::unique_ptr<FileHandle> file;
  // This handle stays open through all three questions below; only the path asked about changes.
  ASSERT_EQ(open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing, &file), FsError::None);
  bool same = false;
  EXPECT_EQ(file->still_named(path("AllUsers.dat"), &same), FsError::None);
  EXPECT_TRUE(same);
  ASSERT_NE(other_opens("AllUsers.new", kReadWrite, kShareAll), INVALID_HANDLE_VALUE);
  EXPECT_EQ(file->still_named(path("AllUsers.new"), &same), FsError::None);
  EXPECT_FALSE(same);
  // A name that holds nothing is answered with false and no error, just like a name that holds
  // another file.
  EXPECT_EQ(file->still_named(path("AllUsers.old"), &same), FsError::None);
  EXPECT_FALSE(same);
}

// Host files are opened, never created.
TEST_F(WindowsFiles, AHostFileThatIsNotThereIsNotCreated) {
  std::unique_ptr<FileHandle> file;
  EXPECT_EQ(open("ConfDesc.dat", OpenAccess::ReadOnly, Opening::Existing, &file),
            FsError::FileNotFound);
  // Looks on the disk as well, since an opening could report the missing file and still leave an
  // empty one behind.
  EXPECT_EQ(GetFileAttributesA(path("ConfDesc.dat").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace bbs
