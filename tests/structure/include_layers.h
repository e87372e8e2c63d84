// The house's map, checked against its code: the layer table of
// docs/architecture.md and the #include lines and forward declarations of the
// product files. A module (foo.h with foo.cc, and its platform files) may
// include modules of its own layer and of the layers below it, never one
// above, and no two modules may reach each other; declaring another module's
// class (`class Console;`) reaches it as an include does, unless the table
// names that declaration as an exception.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bbs::structure {

// Module name to its layer's height: 0 is the bottom.
using LayerTable = std::map<std::string, int>;

// Reads the table that follows the line "<!-- layers -->": markdown rows
// "| layer | module, module, ... |", the top layer first.
LayerTable read_layer_table(std::string_view map_text);

// The declarations the table allows against its layers: its words
// "`file` declares `class Name;`", as module and class name.
using DeclarationExceptions = std::set<std::pair<std::string, std::string>>;
DeclarationExceptions read_declaration_exceptions(std::string_view map_text);

// The quoted includes of a source text, as written ("platform/files.h").
std::vector<std::string> quoted_includes(std::string_view source_text);

// The classes and structs a source text declares without defining them
// (`class Console;`, `struct Span;`), and those it defines.
std::vector<std::string> forward_declarations(std::string_view source_text);
std::vector<std::string> defined_types(std::string_view source_text);

// The module a file belongs to: its name without folder and extension,
// without a platform suffix (_posix, _win32) and without _test.
std::string module_of(std::string_view file_path);

// One product file: what it includes, and the classes it declares and defines.
struct SourceFile {
  std::string path;
  std::vector<std::string> includes;
  std::vector<std::string> declarations = {};
  std::vector<std::string> definitions = {};
};

// Every way the files break the table: a file of no layer, an include or a
// declaration of a higher layer's class, a cycle between modules, an
// exception that no file needs. Empty when the map holds. A class defined in
// no header, or in the headers of two modules, is nobody's.
std::vector<std::string> map_violations(const LayerTable& layers,
                                        const std::vector<SourceFile>& files,
                                        const DeclarationExceptions& exceptions = {});

}  // namespace bbs::structure
