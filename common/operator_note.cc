/*
 * Forms the operator's lines and makes host text fit to show in them. A warning is kept in the
 * run's report when there is one; otherwise it goes out at once as a note, which is dropped when
 * standard output is a terminal. Whatever is written passes through tell_operator, which puts the
 * lower-cased program name in front. The text itself goes out as given, so callers escape host
 * bytes first, as node_number_fault does.
 */
#include "operator_note.h"

#include <cstdio>

#include "numeric_value.h"

namespace bbs {

void note_for_operator(Terminal& terminal, std::string_view program_name, std::string_view text) {
  if (terminal.output_is_terminal()) return;
  tell_operator(terminal, program_name, text);
}

std::string command_name(std::string_view program_name) {
  std::string name;
  for (char c : program_name) name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return name;
}

void tell_operator(Terminal& terminal, std::string_view program_name, std::string_view text) {
  std::string line = command_name(program_name);
  line += ": ";
  line += text;
  terminal.plain_line(StandardStream::Error, line);
}

void note_for_operator(const RunContext& context, std::string_view text) {
  note_for_operator(*context.platform.terminal, context.program_name, text);
}

void warn_operator(const RunContext& context, std::string text) {
  if (context.report) {
    context.report->notes.push_back(std::move(text));
    return;
  }
  note_for_operator(context, text);
}

namespace {

std::string shown_bytes(std::string_view text, bool keep_backslashes) {
  std::string shown;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Escaping the backslash too, as \x5C, keeps a literal "\x1B" in the text apart from an
    // escaped byte 27.
    if (byte >= 32 && byte < 127 && (c != '\\' || keep_backslashes)) {
      shown += c;
      continue;
    }
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    shown += code;
  }
  return shown;
}

}  // namespace

std::string printable(std::string_view text) {
  return shown_bytes(text, false);
}

std::string printable_path(std::string_view path) {
  return shown_bytes(path, true);
}

std::string node_number_fault(const RunContext& context) {
  double node = numeric_value(context.node_id);
  // The cast drops a fraction, so 2.5 becomes 2 and no longer matches; 0 already fails the first
  // test.
  if (node >= 1 && node == static_cast<double>(static_cast<long long>(node))) return "";
  return "WCNODEID \"" + printable(context.node_id) + "\" is not a node number";
}

}  // namespace bbs
