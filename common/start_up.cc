#include "start_up.h"

#include "activity_log.h"
#include "command_line.h"
#include "console.h"
#include "foreseen_stop.h"
#include "numeric_value.h"
#include "operator_note.h"
#include "refusal_words.h"
#include "single.h"
#include "stops.h"
#include "text_output.h"

namespace bbs {

namespace {

std::string environment_value(const Platform& platform, std::string_view name) {
  return platform.environment->get(name).value_or("");
}

[[noreturn]] void show_usage(Console& console, const ProgramTexts& texts, std::string reason) {
  write_usage(console, texts);
  end_run(kExitUsage, std::move(reason));
}

bool ends_in_separator(std::string_view path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

// A home directory typed without its final separator would have every file
// name run into its last component ("/srv/bbsError.log"), so it must name a
// directory, which then gets its separator. A drive alone ("C:") is that
// drive's current directory, which a separator would change.
std::string home_directory(const Platform& platform, Console& console) {
  std::string home = environment_value(platform, "HOMEPATH");
  if (home.empty() || ends_in_separator(home) || home.back() == ':') return home;
  // A blank at the end is a slip of cmd's `set` line: Windows drops it when
  // it looks for the directory, not when a file name follows it.
  if (home.back() != ' ' && platform.files->is_directory(home)) return home + "\\";
  std::string reason = "HOMEPATH \"" + printable_path(home) + "\" names no directory";
  write_line(console, {"\n", reason, "\n", "\a"});
  end_run(kExitForeseenStop, reason);
}

}  // namespace

void write_usage(LineSink& sink, const ProgramTexts& texts) {
  write_line(sink, {"\n", "Correct Syntax is:", "\n"});
  write_line(sink, {ZoneAdvance{}, texts.first_usage_line});
  write_line(sink, {ZoneAdvance{}, texts.second_usage_line, "\n"});
}

std::string argument_text(std::string_view command_tail) {
  std::size_t start = command_tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  std::string text;
  for (char c : command_tail.substr(start)) {
    if (c == '\r') break;
    text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return text;
}

RunContext build_run_context(const ProgramTexts& texts, const CommandLine& line,
                             const Platform& platform, Console& console) {
  RunContext context;
  context.build_date = texts.build_date;
  context.version = texts.version;
  context.program_name = texts.program_name;
  context.platform = platform;
  context.console = &console;

  set_text_colour(console, 14);
  if (texts.clears_screen) clear_screen(console);

  if (!line.refused_word.empty())
    show_usage(console, texts, refusal_of(texts.program_name, line.refused_word));
  context.dry_run = line.dry_run;
  context.verbose = line.verbose;
  // The argument's value minus 1, stored in single precision: 0 is the
  // @STATE@ field, anything else up to 1 the @MEMO2@ field.
  float mode = to_single(numeric_value(argument_text(line.argument_tail)) - 1);
  if (!(mode >= 0 && mode <= 1))
    show_usage(console, texts,
               "the argument must be 1 (the @STATE@ field) or 2 (the @MEMO2@ field)");
  context.field_selector = mode == 0 ? FieldSelector::State : FieldSelector::Memo2;

  // Before the node number, whose stop writes Error.log in the home.
  context.node_id = environment_value(platform, "WCNODEID");
  context.home_path = home_directory(platform, console);
  context.home_path_unset = !platform.environment->get("HOMEPATH").has_value();
  platform.files->set_home(context.home_path);
  context.data_path = context.home_path + "Data\\";

  if (context.node_id.empty()) log_error_and_stop(context, "*** WCNODEID Not Set! ***");
  if (std::string fault = activity_log_name_fault(context); !fault.empty()) {
    write_line(console, {"\n", fault, "\n", "\a"});
    end_run(kExitForeseenStop, fault);
  }
  return context;
}

}  // namespace bbs
