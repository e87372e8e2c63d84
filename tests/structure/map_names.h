// The house's map, checked for its names: every file path and identifier
// written in backticks in the table of where each rule lives must be found
// in the tree, so that a rename or a split shows as a failing row rather
// than as a map that sends the next engineer to nothing.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bbs::structure {

// One row of the rule table: where it stands in the map, its rule, and the
// names its cells give in backticks.
struct RuleRow {
  int line = 0;
  std::string rule;
  std::vector<std::string> names;
};

// Reads the table under the heading "## Where each rule lives", the header
// row and its rule line aside.
std::vector<RuleRow> read_rule_table(std::string_view map_text);

// What a name in backticks stands for. A path has a folder or a source
// file's extension; an identifier is a word, or `Type::member`, with or
// without "()"; anything else (a host file, an option, a setting) is the
// system's own text and is not looked for in the tree.
enum class NameKind { path, identifier, other };
NameKind kind_of(std::string_view name);

// The words of a source text: runs of letters, digits and underscores.
void add_words(std::string_view text, std::set<std::string>& words);

// One line for each name of a row that the tree lacks, naming the word and
// the row. An identifier is there when each of its words is in `words`.
std::vector<std::string> missing_names(const std::vector<RuleRow>& rows,
                                       const std::set<std::string>& words,
                                       const std::function<bool(std::string_view)>& path_exists);

}  // namespace bbs::structure
