// Reading the rule table's names and looking each up in the tree.
#include "map_names.h"

#include "text_lines.h"

namespace bbs::structure {

namespace {

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool word_start(char c) {
  return word_char(c) && !(c >= '0' && c <= '9');
}

std::vector<std::string> quoted_names(std::string_view row) {
  std::vector<std::string> names;
  for (;;) {
    std::size_t open = row.find('`');
    if (open == std::string_view::npos) break;
    std::size_t close = row.find('`', open + 1);
    if (close == std::string_view::npos) break;
    names.emplace_back(row.substr(open + 1, close - open - 1));
    row.remove_prefix(close + 1);
  }
  return names;
}

std::string first_cell(std::string_view row) {
  row.remove_prefix(1);
  std::string_view cell = row.substr(0, row.find('|'));
  std::size_t first = cell.find_first_not_of(' ');
  std::size_t last = cell.find_last_not_of(' ');
  return first == std::string_view::npos ? "" : std::string(cell.substr(first, last - first + 1));
}

// The words of an identifier: "Type::member()" gives Type and member.
std::vector<std::string> words_of_identifier(std::string_view name) {
  if (name.ends_with("()")) name.remove_suffix(2);
  std::vector<std::string> words;
  for (;;) {
    std::size_t colons = name.find("::");
    words.emplace_back(name.substr(0, colons));
    if (colons == std::string_view::npos) break;
    name.remove_prefix(colons + 2);
  }
  return words;
}

bool is_word(std::string_view text) {
  if (text.empty() || !word_start(text.front())) return false;
  for (char c : text)
    if (!word_char(c)) return false;
  return true;
}

}  // namespace

std::vector<RuleRow> read_rule_table(std::string_view map_text) {
  std::vector<RuleRow> rows;
  std::vector<std::string_view> lines = lines_of(map_text);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != "## Where each rule lives") ++at;
  while (at < lines.size() && !lines[at].starts_with('|')) ++at;
  for (at += 2; at < lines.size() && lines[at].starts_with('|'); ++at)
    rows.push_back({static_cast<int>(at + 1), first_cell(lines[at]), quoted_names(lines[at])});
  return rows;
}

NameKind kind_of(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return NameKind::path;
  for (std::string_view extension : {".cc", ".h", ".cmake"})
    if (name.ends_with(extension) && is_word(name.substr(0, name.size() - extension.size())))
      return NameKind::path;
  for (const std::string& word : words_of_identifier(name))
    if (!is_word(word)) return NameKind::other;
  return NameKind::identifier;
}

void add_words(std::string_view text, std::set<std::string>& words) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (!word_char(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && word_char(text[end])) ++end;
    words.emplace(text.substr(at, end - at));
    at = end;
  }
}

std::vector<std::string> missing_names(const std::vector<RuleRow>& rows,
                                       const std::set<std::string>& words,
                                       const std::function<bool(std::string_view)>& path_exists) {
  std::vector<std::string> missing;
  for (const RuleRow& row : rows) {
    std::string where = "line " + std::to_string(row.line) + ", the row \"" + row.rule + "\"";
    for (const std::string& name : row.names) {
      NameKind kind = kind_of(name);
      if (kind == NameKind::path && !path_exists(name))
        missing.push_back("no file " + name + " in the tree, named at " + where);
      if (kind != NameKind::identifier) continue;
      for (const std::string& word : words_of_identifier(name))
        if (!words.contains(word))
          missing.push_back("no word " + word + " (of `" + name +
                            "`) in any source file, named at " + where);
    }
  }
  return missing;
}

}  // namespace bbs::structure
