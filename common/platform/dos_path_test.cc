// DOS paths on the disk: backslashes, names in any case, files created under
// the spelling asked for, and a missing directory told from a missing file.
#include "dos_path.h"

#include <gtest/gtest.h>

#include "temp_home.h"

namespace bbs {
namespace {

using testing::TempHome;

class DosPaths : public ::testing::Test {
 protected:
  DosPaths() {
    home.make_directory("DATA");
    home.write("CONFDESC.DAT", "x");
    home.write("DATA/ALLUSERS.DAT", "x");
  }
  std::string dos(const std::string& relative) {
    std::string path = home.path() + "\\" + relative;
    return path;
  }
  TempHome home;
};

TEST_F(DosPaths, TheExactNameIsTakenAsItIs) {
  ResolvedPath p = resolve_dos_path(home.path() + "/CONFDESC.DAT");
  EXPECT_EQ(p.error, FsError::None);
  EXPECT_EQ(p.native, home.path() + "/CONFDESC.DAT");
}

TEST_F(DosPaths, BackslashesSeparateAndCaseIsIgnoredComponentByComponent) {
  EXPECT_EQ(resolve_dos_path(dos("ConfDesc.dat")).native, home.path() + "/CONFDESC.DAT");
  EXPECT_EQ(resolve_dos_path(dos("Data\\AllUsers.dat")).native, home.path() + "/DATA/ALLUSERS.DAT");
}

TEST_F(DosPaths, AMissingFileKeepsTheSpellingAskedFor) {
  ResolvedPath p = resolve_dos_path(dos("Data\\PreScan.bat"));
  EXPECT_EQ(p.error, FsError::None);
  EXPECT_EQ(p.native, home.path() + "/DATA/PreScan.bat");
}

TEST_F(DosPaths, AMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(resolve_dos_path(dos("Nowhere\\x.dat")).error, FsError::PathNotFound);
}

TEST_F(DosPaths, OfSeveralMatchesTheExactOneWinsElseTheFirstInByteOrder) {
  home.write("Mixed.dat", "1");
  home.write("MIXED.DAT", "2");
  EXPECT_EQ(resolve_dos_path(dos("Mixed.dat")).native, home.path() + "/Mixed.dat");
  EXPECT_EQ(resolve_dos_path(dos("mixed.dat")).native, home.path() + "/MIXED.DAT");
}

// The folder's listing tells every spelling; a folder not there as spelled
// is found as DOS would find it first.
TEST_F(DosPaths, SpellingsComeFromTheFolderAsSpelledOrAsDosFindsIt) {
  home.write("DATA/PRESCAN.BAT", "1");
  home.write("DATA/PreScan.bat", "2");
  struct Case {
    std::string dos;
    std::vector<std::string> found;
  } cases[] = {
      {"DATA\\PreScan.bat", {"DATA/PreScan.bat", "DATA/PRESCAN.BAT"}},
      {"DATA\\prescan.bat", {"DATA/PRESCAN.BAT", "DATA/PreScan.bat"}},
      {"Data\\PreScan.bat", {"DATA/PreScan.bat", "DATA/PRESCAN.BAT"}},
      {"data\\PRESCAN.BAT", {"DATA/PRESCAN.BAT", "DATA/PreScan.bat"}},
      {"Data\\Missing.bat", {}},
      {"Nowhere\\PreScan.bat", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& name : c.found) expected.push_back(home.path() + "/" + name);
    EXPECT_EQ(dos_spellings(dos(c.dos)), expected) << c.dos;
  }
  EXPECT_TRUE(dos_spellings(std::string("a\0b", 3)).empty());
}

// What a path not there as spelled resolves to, without the look again.
TEST_F(DosPaths, APathNotThereAsSpelledIsResolvedAsDosWould) {
  EXPECT_EQ(resolve_dos_path_not_there(dos("Data\\AllUsers.dat")).native,
            home.path() + "/DATA/ALLUSERS.DAT");
  EXPECT_EQ(resolve_dos_path_not_there(dos("Data\\PreScan.new")).native,
            home.path() + "/DATA/PreScan.new");
  EXPECT_EQ(resolve_dos_path_not_there(dos("Nowhere\\x.dat")).error, FsError::PathNotFound);
  EXPECT_EQ(resolve_dos_path_not_there(std::string("a\0b", 3)).error, FsError::BadName);
}

TEST_F(DosPaths, ANulInThePathIsABadName) {
  EXPECT_EQ(resolve_dos_path(std::string("a\0b", 3)).error, FsError::BadName);
}

}  // namespace
}  // namespace bbs
