// The layer rule on small made-up trees, then on the house itself.
#include "include_layers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bbs::structure {
namespace {

constexpr std::string_view kMap = R"(Some words first.

<!-- layers -->
| Layer | Modules |
|---|---|
| programs | `tarvendo`, `prescan_batch` |
| files | `byte_file` |
| seam | `platform` |

After the table.
)";

TEST(LayerTable, TakesTheRowsAfterTheMarkTopFirst) {
  LayerTable table = read_layer_table(kMap);
  EXPECT_EQ(table, (LayerTable{{"tarvendo", 2}, {"prescan_batch", 2}, {"byte_file", 1},
                               {"platform", 0}}));
}

TEST(LayerTable, ModulesAreFilesWithoutPlatformOrTestSuffix) {
  struct Case {
    std::string_view path;
    std::string_view module;
  } cases[] = {
      {"common/byte_file.h", "byte_file"},
      {"common/platform/files_posix.cc", "files"},
      {"common/platform/files_win32.cc", "files"},
      {"common/platform/files_dos.cc", "files"},
      {"common/platform/dos_path_dos.cc", "dos_path"},
      {"common/byte_file_test.cc", "byte_file"},
      {"platform/dos_path.h", "dos_path"},
  };
  for (const Case& c : cases) EXPECT_EQ(module_of(c.path), c.module) << c.path;
}

TEST(LayerTable, OnlyQuotedIncludesCount) {
  EXPECT_EQ(quoted_includes("#include <vector>\n#include \"platform.h\"\n  #include \"a/b.h\" // x\n"
                            "// #include \"not.h\"\n"),
            (std::vector<std::string>{"platform.h", "a/b.h"}));
}

TEST(LayerTable, ViolationsAreFound) {
  LayerTable table = read_layer_table(kMap);
  struct Case {
    const char* what;
    std::vector<SourceFile> files;
    std::size_t violations;
  } cases[] = {
      {"downward and sideways", {{"tarvendo.cc", {"prescan_batch.h", "byte_file.h", "platform.h"}}},
       0},
      {"upward", {{"byte_file.h", {"tarvendo.h"}}}, 1},
      {"a file of no layer", {{"stray.cc", {"platform.h"}}}, 1},
      {"a cycle in one layer",
       {{"tarvendo.cc", {"prescan_batch.h"}}, {"prescan_batch.cc", {"tarvendo.h"}}},
       2},
  };
  for (const Case& c : cases) EXPECT_EQ(map_violations(table, c.files).size(), c.violations) << c.what;
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every product file of the tree, tests and fuzz targets aside.
TEST(TheHouse, KeepsToItsMap) {
  std::filesystem::path root = BBS_SOURCE_DIR;
  LayerTable table = read_layer_table(file_text(root / "docs/architecture.md"));
  ASSERT_FALSE(table.empty()) << "no layer table in docs/architecture.md";
  std::vector<SourceFile> files;
  for (const char* folder : {"common", "batch_builder", "status_toggler"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      std::string path = entry.path().lexically_relative(root).generic_string();
      bool source = path.ends_with(".h") || path.ends_with(".cc");
      if (!entry.is_regular_file() || !source || path.ends_with("_test.cc")) continue;
      files.push_back({path, quoted_includes(file_text(entry.path()))});
    }
  }
  std::vector<std::string> violations = map_violations(table, files);
  std::string all;
  for (const std::string& v : violations) all += v + "\n";
  EXPECT_TRUE(violations.empty()) << all;
}

}  // namespace
}  // namespace bbs::structure
