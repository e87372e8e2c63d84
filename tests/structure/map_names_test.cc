// The rule table's names on a small made-up map, then on the house itself.
#include "map_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bbs::structure {
namespace {

constexpr std::string_view kMap = R"(# A map

| Layer | Modules |
|---|---|
| leaves | `not_a_rule` |

## Where each rule lives

| Rule | File |
|---|---|
| Row 25 is never written | `screen.cc` (`Screen::scroll`) |
| `NO_COLOR` | `program.cc`, `platform/gone_posix.cc` (`read_colour()`) |

After the table, `after_the_table`.
)";

TEST(RuleTable, TakesTheRowsUnderItsHeadingOnly) {
  std::vector<RuleRow> rows = read_rule_table(kMap);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].line, 11);
  EXPECT_EQ(rows[0].rule, "Row 25 is never written");
  EXPECT_EQ(rows[0].names, (std::vector<std::string>{"screen.cc", "Screen::scroll"}));
  EXPECT_EQ(rows[1].names, (std::vector<std::string>{"NO_COLOR", "program.cc",
                                                     "platform/gone_posix.cc", "read_colour()"}));
}

TEST(RuleTable, TellsPathsFromIdentifiersFromTheSystemsText) {
  struct Case {
    std::string_view name;
    NameKind kind;
  } cases[] = {
      {"screen.cc", NameKind::path},
      {"exit_status.h", NameKind::path},
      {"cmake/windows_release.cmake", NameKind::path},
      {"examples/windows/", NameKind::path},
      {"platform/terminal_posix.cc", NameKind::path},
      {"half_day_tag", NameKind::identifier},
      {"Terminal::gathered_output()", NameKind::identifier},
      {"Opening::Existing", NameKind::identifier},
      {"NO_COLOR", NameKind::identifier},
      {"PreScan.bat", NameKind::other},
      {"README-Windows.txt", NameKind::other},
      {"Data\\AllUsers.dat", NameKind::other},
      {"TERM=dumb", NameKind::other},
      {"--help", NameKind::other},
      {"0007:0003", NameKind::other},
  };
  for (const Case& c : cases) EXPECT_EQ(kind_of(c.name), c.kind) << c.name;
}

TEST(RuleTable, WordsAreRunsOfLettersDigitsAndUnderscores) {
  std::set<std::string> words;
  add_words("void Screen::scroll(int rows_2) { return; }", words);
  EXPECT_EQ(words, (std::set<std::string>{"void", "Screen", "scroll", "int", "rows_2", "return"}));
}

TEST(RuleTable, EveryMissingNameIsToldWithItsRow) {
  std::vector<RuleRow> rows = read_rule_table(kMap);
  auto exists = [](std::string_view path) { return path == "screen.cc" || path == "program.cc"; };
  struct Case {
    const char* what;
    std::set<std::string> words;
    std::vector<std::string> missing;
  } cases[] = {
      {"all there", {"Screen", "scroll", "NO_COLOR", "read_colour"}, {}},
      {"a member gone",
       {"Screen", "NO_COLOR", "read_colour"},
       {"no word scroll (of `Screen::scroll`) in any source file, named at line 11, the row "
        "\"Row 25 is never written\""}},
      {"a type gone",
       {"scroll", "NO_COLOR", "read_colour"},
       {"no word Screen (of `Screen::scroll`) in any source file, named at line 11, the row "
        "\"Row 25 is never written\""}},
      {"a function gone",
       {"Screen", "scroll", "NO_COLOR"},
       {"no word read_colour (of `read_colour()`) in any source file, named at line 12, the row "
        "\"`NO_COLOR`\""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> missing = missing_names(rows, c.words, exists);
    std::erase_if(missing, [](const std::string& m) { return m.starts_with("no file"); });
    EXPECT_EQ(missing, c.missing) << c.what;
  }
}

TEST(RuleTable, AMissingFileIsToldWithItsRow) {
  std::vector<RuleRow> rows = read_rule_table(kMap);
  auto exists = [](std::string_view path) { return path == "screen.cc" || path == "program.cc"; };
  std::set<std::string> words = {"Screen", "scroll", "NO_COLOR", "read_colour"};
  EXPECT_EQ(missing_names(rows, words, exists),
            (std::vector<std::string>{"no file platform/gone_posix.cc in the tree, named at line "
                                      "12, the row \"`NO_COLOR`\""}));
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A path of the map is written from the root or from the folder of the
// product it belongs to ("screen.cc", "platform/files_posix.cc").
bool in_the_tree(const std::filesystem::path& root, std::string_view path) {
  for (const char* folder : {"", "common", "batch_builder", "status_toggler"})
    if (std::filesystem::exists(root / folder / path)) return true;
  return false;
}

// The words of the product's sources and of its build files.
std::set<std::string> words_of_the_house(const std::filesystem::path& root) {
  std::set<std::string> words;
  for (const char* folder : {"common", "batch_builder", "status_toggler", "cmake"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      std::string path = entry.path().generic_string();
      bool source = path.ends_with(".h") || path.ends_with(".cc") || path.ends_with(".cmake") ||
                    path.ends_with("CMakeLists.txt");
      if (entry.is_regular_file() && source && !path.ends_with("_test.cc"))
        add_words(file_text(entry.path()), words);
    }
  }
  return words;
}

TEST(TheHouse, NamesInItsRuleTableExist) {
  std::filesystem::path root = BBS_SOURCE_DIR;
  std::vector<RuleRow> rows = read_rule_table(file_text(root / "docs/architecture.md"));
  ASSERT_GT(rows.size(), 10u) << "no rule table in docs/architecture.md";
  std::vector<std::string> missing =
      missing_names(rows, words_of_the_house(root),
                    [&](std::string_view path) { return in_the_tree(root, path); });
  std::string all;
  for (const std::string& m : missing) all += m + "\n";
  EXPECT_TRUE(missing.empty()) << all;
}

}  // namespace
}  // namespace bbs::structure
