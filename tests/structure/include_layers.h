// The house's map, checked against its code: the layer table of
// docs/architecture.md and the #include lines of the product files. A module
// (foo.h with foo.cc, and its platform files) may include modules of its own
// layer and of the layers below it, never one above, and no two modules may
// reach each other.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bbs::structure {

// Module name to its layer's height: 0 is the bottom.
using LayerTable = std::map<std::string, int>;

// Reads the table that follows the line "<!-- layers -->": markdown rows
// "| layer | module, module, ... |", the top layer first.
LayerTable read_layer_table(std::string_view map_text);

// The quoted includes of a source text, as written ("platform/files.h").
std::vector<std::string> quoted_includes(std::string_view source_text);

// The module a file belongs to: its name without folder and extension,
// without a platform suffix (_posix, _win32) and without _test.
std::string module_of(std::string_view file_path);

// One product file and what it includes.
struct SourceFile {
  std::string path;
  std::vector<std::string> includes;
};

// Every way the files break the table: a file of no layer, an include of a
// higher layer, a cycle between modules. Empty when the map holds.
std::vector<std::string> map_violations(const LayerTable& layers,
                                        const std::vector<SourceFile>& files);

}  // namespace bbs::structure
