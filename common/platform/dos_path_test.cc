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

TEST_F(DosPaths, ANulInThePathIsABadName) {
  EXPECT_EQ(resolve_dos_path(std::string("a\0b", 3)).error, FsError::BadName);
}

}  // namespace
}  // namespace bbs
