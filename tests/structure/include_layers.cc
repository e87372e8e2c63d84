// Reading the layer table and the includes and declarations of the product files.
#include "include_layers.h"

#include <algorithm>
#include <functional>

#include "text_lines.h"

namespace bbs::structure {

namespace {

// Blanks and backquotes are stripped from both ends only, so a cell holding " `fakes` " gives
// "fakes". Text with nothing else in it gives an empty string.
std::string trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t`");
  if (first == std::string_view::npos) return "";
  std::size_t last = text.find_last_not_of(" \t`");
  return std::string(text.substr(first, last - first + 1));
}

// The cells of "| a | b, c |".
std::vector<std::string_view> cells_of(std::string_view row) {
  std::vector<std::string_view> cells;
  // Drops the opening bar. The row must not be empty, which holds because table_rows keeps only
  // lines that begin with a bar.
  row.remove_prefix(1);
  // A closing bar leaves the row empty and ends the loop, so "| a | b |" gives two cells and no
  // empty third one. Without a closing bar the remainder becomes the last cell.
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
    // Empty names are dropped, so a blank cell or a stray comma adds no module.
    if (std::string name = trimmed(cell.substr(0, comma)); !name.empty()) modules.push_back(name);
    if (comma == std::string_view::npos) break;
    cell.remove_prefix(comma + 1);
  }
  return modules;
}

// The rows of the table that follows the line "<!-- layers -->", its
// heading and rule among them.
std::vector<std::string_view> table_rows(std::string_view map_text) {
  std::vector<std::string_view> rows;
  bool in_table = false;
  for (std::string_view line : lines_of(map_text)) {
    if (line.starts_with("<!-- layers -->")) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    if (!line.starts_with("|")) {
      // Lines between the marker and the table are passed over. Once a row has been taken, the
      // first line without a bar ends the table.
      if (!rows.empty()) break;
      continue;
    }
    rows.push_back(line);
  }
  return rows;
}

bool in_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A line that begins with "class Name" or "struct Name": the name, and what
// follows it without its leading blanks.
bool class_head(std::string_view line, std::string_view* name, std::string_view* rest) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  for (std::string_view key : {"class ", "struct "}) {
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    std::size_t end = 0;
    while (end < line.size() && in_name(line[end])) ++end;
    // An unnamed "struct {" is no class head. On false, neither output has been set.
    if (end == 0) return false;
    *name = line.substr(0, end);
    // When nothing but blanks follows the name, the search gives npos. The min keeps the cut
    // within the line, since substr throws past the end, and rest comes out empty.
    line.remove_prefix(end);
    *rest = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
    return true;
  }
  return false;
}

}  // namespace

// Gives each module the number of its layer, counted from the bottom row, so a greater number
// means a higher layer. Only the second cell of a row is read for modules. A module named in two
// rows keeps the lower one, as the later assignment wins.
LayerTable read_layer_table(std::string_view map_text) {
  std::vector<std::vector<std::string>> rows;
  for (std::string_view line : table_rows(map_text)) {
    std::vector<std::string_view> cells = cells_of(line);
    // Skips the rule under the heading, and rows too short to have a module cell.
    if (cells.size() < 2 || trimmed(cells[0]).starts_with("---")) continue;
    rows.push_back(modules_in(cells[1]));
  }
  if (!rows.empty()) rows.erase(rows.begin());  // the heading
  LayerTable table;
  // With three rows left, the modules of the first get 2, of the second 1 and of the last 0.
  for (std::size_t row = 0; row < rows.size(); ++row)
    for (const std::string& module : rows[row])
      table[module] = static_cast<int>(rows.size() - 1 - row);
  return table;
}

// Finds phrases such as "`a.h` declares `class C`" in any cell of the table and turns each into
// the pair of module a and class C. A row may hold several.
DeclarationExceptions read_declaration_exceptions(std::string_view map_text) {
  constexpr std::string_view kDeclares = "` declares `";
  DeclarationExceptions exceptions;
  for (std::string_view line : table_rows(map_text)) {
    for (std::size_t at = line.find(kDeclares); at != std::string_view::npos;
         at = line.find(kDeclares, at + 1)) {
      // The match begins at the backquote that closes the file name, so the nearest one before it
      // opens the name. A row starts with a bar, so at is at least 1 and the subtraction cannot
      // wrap.
      std::size_t file_start = line.rfind('`', at - 1);
      std::size_t declaration_start = at + kDeclares.size();
      std::size_t declaration_end = line.find('`', declaration_start);
      if (file_start == std::string_view::npos || declaration_end == std::string_view::npos)
        continue;
      std::string_view name;
      std::string_view rest;
      if (!class_head(line.substr(declaration_start, declaration_end - declaration_start), &name,
                      &rest))
        continue;
      exceptions.emplace(module_of(line.substr(file_start + 1, at - file_start - 1)),
                         std::string(name));
    }
  }
  return exceptions;
}

// Counts a line only if the semicolon comes right after the name. A variable such as "struct stat
// log;" is neither a declaration here nor a definition in defined_types.
std::vector<std::string> forward_declarations(std::string_view source_text) {
  std::vector<std::string> names;
  for (std::string_view line : lines_of(source_text)) {
    std::string_view name;
    std::string_view rest;
    if (class_head(line, &name, &rest) && rest.starts_with(";")) names.emplace_back(name);
  }
  return names;
}

// The brace, colon or "final" must stand on the same line as the name. A head whose brace is on
// the next line is not seen.
std::vector<std::string> defined_types(std::string_view source_text) {
  std::vector<std::string> names;
  for (std::string_view line : lines_of(source_text)) {
    std::string_view name;
    std::string_view rest;
    if (!class_head(line, &name, &rest)) continue;
    if (rest.starts_with("{") || rest.starts_with(":") || rest.starts_with("final"))
      names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> quoted_includes(std::string_view source_text) {
  std::vector<std::string> includes;
  for (std::string_view line : lines_of(source_text)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || !line.substr(start).starts_with("#include \"")) continue;
    // Ten is the length of the directive with its space and opening quote.
    line.remove_prefix(start + 10);
    includes.emplace_back(line.substr(0, line.find('"')));
  }
  return includes;
}

// Maps a header, its platform sources and its test to one module: "tests/text_lines_test.cc" gives
// "text_lines". Each suffix is tried once in the listed order, so "x_posix_test" becomes "x" but
// "x_test_posix" becomes "x_test".
std::string module_of(std::string_view file_path) {
  std::string_view name = file_path.substr(file_path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  for (std::string_view suffix : {"_test", "_posix", "_win32", "_dos"})
    if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return std::string(name);
}

namespace {

// Each class that the headers define, with the modules that define it.
std::map<std::string, std::set<std::string>> class_owners(const std::vector<SourceFile>& files) {
  std::map<std::string, std::set<std::string>> owners;
  for (const SourceFile& file : files) {
    // Types defined in a source file are left out, so they never make a class name ambiguous.
    if (!file.path.ends_with(".h")) continue;
    for (const std::string& name : file.definitions) owners[name].insert(module_of(file.path));
  }
  return owners;
}

}  // namespace

// Checks every file against the layers while collecting in reaches which module depends on which,
// then looks for unused exceptions and for cycles. An empty result means the map is kept.
std::vector<std::string> map_violations(const LayerTable& layers,
                                        const std::vector<SourceFile>& files,
                                        const DeclarationExceptions& exceptions) {
  std::vector<std::string> violations;
  std::map<std::string, std::set<std::string>> reaches;
  std::map<std::string, std::set<std::string>> owners = class_owners(files);
  DeclarationExceptions needed;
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
      // Recorded before the layers are compared: an include within one layer is allowed, yet it
      // can still close a cycle.
      reaches[module].insert(other);
      if (theirs->second > own->second)
        violations.push_back(file.path + ": includes " + include + ", a layer above " + module);
    }
    // A class declared to be used by pointer or reference ties the module
    // to the one that defines it, as its header would.
    for (const std::string& name : file.declarations) {
      auto owner = owners.find(name);
      // A name that no header defines, or that several modules define, cannot be tied to one owner
      // and is passed over.
      if (owner == owners.end() || owner->second.size() != 1) continue;
      const std::string& other = *owner->second.begin();
      if (other == module) continue;
      // An excepted declaration also stays out of reaches, so it cannot close a cycle. It is
      // marked as needed even if the owner lies in a lower layer.
      if (exceptions.contains({module, name})) {
        needed.emplace(module, name);
        continue;
      }
      auto theirs = layers.find(other);
      if (theirs == layers.end()) continue;  // reported at its own file
      reaches[module].insert(other);
      if (theirs->second > own->second)
        violations.push_back(file.path + ": declares class " + name + " of " + other +
                             ", a layer above " + module);
    }
  }
  // An exception the code no longer needs would let the next one in unseen.
  for (const auto& exception : exceptions)
    if (!needed.contains(exception))
      violations.push_back("the map lets " + exception.first + " declare class " +
                           exception.second + ", which it does not");
  // A module that can reach itself again closes a cycle.
  // (A named start, not a structured binding: clang 14 lets no lambda take one.)
  for (const auto& entry : reaches) {
    const std::string& start = entry.first;
    // Each module is entered once per start, which ends the search even when it runs into a cycle
    // that does not pass through start.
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
    // Every module on a cycle gets its own line: if a and b include each other, both are named. A
    // module that merely leads into the cycle is not.
    if (returns(start)) violations.push_back("module " + start + " is in an include cycle");
  }
  return violations;
}

}  // namespace bbs::structure
