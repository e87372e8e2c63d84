#include "include_layers.h"

#include <functional>

namespace bbs::structure {

namespace {

std::string trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t`");
  if (first == std::string_view::npos) return "";
  std::size_t last = text.find_last_not_of(" \t`");
  return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The cells of "| a | b, c |".
std::vector<std::string_view> cells_of(std::string_view row) {
  std::vector<std::string_view> cells;
  row.remove_prefix(1);
  while (!row.empty()) {
    std::size_t bar = row.find('|');
    cells.push_back(row.substr(0, bar));
    if (bar == std::string_view::npos) break;
    row.remove_prefix(bar + 1);
  }
  return cells;
}

std::vector<std::string> modules_in(std::string_view cell) {
  std::vector<std::string> modules;
  while (!cell.empty()) {
    std::size_t comma = cell.find(',');
    if (std::string name = trimmed(cell.substr(0, comma)); !name.empty()) modules.push_back(name);
    if (comma == std::string_view::npos) break;
    cell.remove_prefix(comma + 1);
  }
  return modules;
}

}  // namespace

LayerTable read_layer_table(std::string_view map_text) {
  std::vector<std::vector<std::string>> rows;
  bool in_table = false;
  for (std::string_view line : lines_of(map_text)) {
    if (line.starts_with("<!-- layers -->")) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    if (!line.starts_with("|")) {
      if (!rows.empty()) break;
      continue;
    }
    std::vector<std::string_view> cells = cells_of(line);
    if (cells.size() < 2 || trimmed(cells[0]).starts_with("---")) continue;
    rows.push_back(modules_in(cells[1]));
  }
  if (!rows.empty()) rows.erase(rows.begin());  // the heading
  LayerTable table;
  for (std::size_t row = 0; row < rows.size(); ++row)
    for (const std::string& module : rows[row])
      table[module] = static_cast<int>(rows.size() - 1 - row);
  return table;
}

std::vector<std::string> quoted_includes(std::string_view source_text) {
  std::vector<std::string> includes;
  for (std::string_view line : lines_of(source_text)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || !line.substr(start).starts_with("#include \""))
      continue;
    line.remove_prefix(start + 10);
    includes.emplace_back(line.substr(0, line.find('"')));
  }
  return includes;
}

std::string module_of(std::string_view file_path) {
  std::string_view name = file_path.substr(file_path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  for (std::string_view suffix : {"_test", "_posix", "_win32", "_dos"})
    if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return std::string(name);
}

std::vector<std::string> map_violations(const LayerTable& layers,
                                        const std::vector<SourceFile>& files) {
  std::vector<std::string> violations;
  std::map<std::string, std::set<std::string>> reaches;
  for (const SourceFile& file : files) {
    std::string module = module_of(file.path);
    auto own = layers.find(module);
    if (own == layers.end()) {
      violations.push_back(file.path + ": module " + module + " is in no layer of the map");
      continue;
    }
    for (const std::string& include : file.includes) {
      std::string other = module_of(include);
      if (other == module) continue;
      auto theirs = layers.find(other);
      if (theirs == layers.end()) continue;  // reported at its own file
      reaches[module].insert(other);
      if (theirs->second > own->second)
        violations.push_back(file.path + ": includes " + include + ", a layer above " + module);
    }
  }
  // A module that can reach itself again closes a cycle.
  // (A named start, not a structured binding: clang 14 lets no lambda take one.)
  for (const auto& entry : reaches) {
    const std::string& start = entry.first;
    std::set<std::string> seen;
    std::function<bool(const std::string&)> returns = [&](const std::string& module) {
      auto out = reaches.find(module);
      if (out == reaches.end()) return false;
      for (const std::string& next : out->second) {
        if (next == start) return true;
        if (seen.insert(next).second && returns(next)) return true;
      }
      return false;
    };
    if (returns(start)) violations.push_back("module " + start + " is in an include cycle");
  }
  return violations;
}

}  // namespace bbs::structure
