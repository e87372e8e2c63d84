// The layer rule on small made-up trees, then on the house itself.
#include "include_layers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bbs::structure {
namespace {

// Words stand before the mark and after the table to show that neither is read as rows.
constexpr std::string_view kMap = R"(Some words first.

<!-- layers -->
| Layer | Modules |
|---|---|
| programs | `tarvendo`, `prescan_batch` |
| files | `byte_file` | `byte_file.h` declares `class Tarvendo;` for its callback |
| seam | `platform` |

After the table.
)";

TEST(LayerTable, TakesTheRowsAfterTheMarkTopFirst) {
  LayerTable table = read_layer_table(kMap);
  EXPECT_EQ(table,
            (LayerTable{{"tarvendo", 2}, {"prescan_batch", 2}, {"byte_file", 1}, {"platform", 0}}));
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
  EXPECT_EQ(
      quoted_includes("#include <vector>\n#include \"platform.h\"\n  #include \"a/b.h\" // x\n"
                      "// #include \"not.h\"\n"),
      (std::vector<std::string>{"platform.h", "a/b.h"}));
}

TEST(LayerTable, ExceptionsAreTheDeclarationsTheTableNames) {
  EXPECT_EQ(read_declaration_exceptions(kMap), (DeclarationExceptions{{"byte_file", "Tarvendo"}}));
  EXPECT_EQ(read_declaration_exceptions("`a.h` declares `class B;`\n"), DeclarationExceptions{})
      << "only the table's words count";
}

TEST(LayerTable, DeclarationsAreToldFromDefinitions) {
  constexpr std::string_view kSource = R"(class Console;
  struct Span;
// class InAComment;
friend class Friend;
class StreamConsole : public Console {
struct Case {
class Closed final {
enum class Mode { A, B };
template <class T> class Box;
)";
  EXPECT_EQ(forward_declarations(kSource), (std::vector<std::string>{"Console", "Span"}));
  EXPECT_EQ(defined_types(kSource), (std::vector<std::string>{"StreamConsole", "Case", "Closed"}));
}

TEST(LayerTable, ViolationsAreFound) {
  LayerTable table = read_layer_table(kMap);
  struct Case {
    const char* what;
    std::vector<SourceFile> files;
    std::size_t violations;
    DeclarationExceptions exceptions = {};
  } cases[] = {
      {"downward and sideways",
       {{"tarvendo.cc", {"prescan_batch.h", "byte_file.h", "platform.h"}}},
       0},
      {"upward", {{"byte_file.h", {"tarvendo.h"}}}, 1},
      {"a file of no layer", {{"stray.cc", {"platform.h"}}}, 1},
      {"a cycle in one layer",
       {{"tarvendo.cc", {"prescan_batch.h"}}, {"prescan_batch.cc", {"tarvendo.h"}}},
       2},
      {"a declaration of a class below",
       {{"byte_file.h", {}, {}, {"ByteFile"}}, {"tarvendo.h", {}, {"ByteFile"}}},
       0},
      {"a declaration of a class above",
       {{"tarvendo.h", {}, {}, {"Tarvendo"}}, {"byte_file.h", {}, {"Tarvendo"}}},
       1},
      {"a class defined only in a source file is nobody's",
       {{"tarvendo.cc", {}, {}, {"Tarvendo"}}, {"byte_file.h", {}, {"Tarvendo"}}},
       0},
      {"a class defined in two modules is nobody's",
       {{"tarvendo.h", {}, {}, {"Entry"}},
        {"prescan_batch.h", {}, {}, {"Entry"}},
        {"byte_file.h", {}, {"Entry"}}},
       0},
      {"a class of its own module", {{"byte_file.h", {}, {"Span"}, {"Span"}}}, 0},
      {"a cycle through a declaration",
       {{"tarvendo.cc", {"prescan_batch.h"}},
        {"tarvendo.h", {}, {}, {"Tarvendo"}},
        {"prescan_batch.h", {}, {"Tarvendo"}}},
       2},
      {"a declaration above that the table names",
       {{"tarvendo.h", {}, {}, {"Tarvendo"}}, {"byte_file.h", {}, {"Tarvendo"}}},
       0,
       {{"byte_file", "Tarvendo"}}},
      {"an exception that no file needs",
       {{"byte_file.h", {"platform.h"}}},
       1,
       {{"byte_file", "Tarvendo"}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(map_violations(table, c.files, c.exceptions).size(), c.violations) << c.what;
}

// A file that cannot be opened yields an empty string, not an error.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every product file of the tree, tests and fuzz targets aside.
std::vector<SourceFile> product_files(const std::filesystem::path& root) {
  std::vector<SourceFile> files;
  for (const char* folder : {"common", "batch_builder", "status_toggler"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      std::string path = entry.path().lexically_relative(root).generic_string();
      bool source = path.ends_with(".h") || path.ends_with(".cc");
      if (!entry.is_regular_file() || !source || path.ends_with("_test.cc")) continue;
      std::string text = file_text(entry.path());
      files.push_back(
          {path, quoted_includes(text), forward_declarations(text), defined_types(text)});
    }
  }
  return files;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST(TheHouse, KeepsToItsMap) {
  std::filesystem::path root = BBS_SOURCE_DIR;
  std::string map = file_text(root / "docs/architecture.md");
  LayerTable table = read_layer_table(map);
  ASSERT_FALSE(table.empty()) << "no layer table in docs/architecture.md";
  std::vector<std::string> violations =
      map_violations(table, product_files(root), read_declaration_exceptions(map));
  EXPECT_TRUE(violations.empty()) << joined(violations);
}

// The run context points to the console a layer above it: the one
// declaration the table allows, which the rule finds without it.
TEST(TheHouse, NamesItsOneException) {
  std::filesystem::path root = BBS_SOURCE_DIR;
  std::string map = file_text(root / "docs/architecture.md");
  EXPECT_EQ(read_declaration_exceptions(map), (DeclarationExceptions{{"run_context", "Console"}}));
  std::vector<std::string> violations = map_violations(read_layer_table(map), product_files(root));
  EXPECT_EQ(violations, (std::vector<std::string>{
                            "common/run_context.h: declares class Console of console, a layer "
                            "above run_context"}))
      << joined(violations);
}

}  // namespace
}  // namespace bbs::structure
