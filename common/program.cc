#include "program.h"

#include <optional>
#include <vector>

#include "console.h"
#include "operator_note.h"
#include "stops.h"

namespace bbs {

namespace {

// Collects lines as plain text; a code 10 or 13 inside a text ends a line.
class PlainLines : public LineSink {
 public:
  int column() const override { return static_cast<int>(line_.size()); }
  int width() const override { return Screen::kColumns; }
  void write_text(std::string_view bytes) override {
    for (char c : bytes) {
      if (c == '\n' || c == '\r') {
        end_line();
      } else {
        line_ += c;
      }
    }
  }
  void end_line() override {
    lines_.push_back(line_);
    line_.clear();
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::string line_;
  std::vector<std::string> lines_;
};

constexpr std::string_view kEnvironmentLine =
    "WCNODEID gives the node number, HOMEPATH the BBS home directory; "
    "NO_COLOR set and not empty turns the colours off.";

// --help and --version, as a whole tail: the answer, or nothing for any
// other tail.
std::optional<std::vector<std::string>> option_answer(const ProgramTexts& texts,
                                                      std::string_view command_tail) {
  std::string tail(command_tail.substr(0, command_tail.find('\r')));
  tail.erase(0, tail.find_first_not_of(' '));
  tail.erase(tail.find_last_not_of(' ') + 1);
  if (tail == "--version")
    return std::vector<std::string>{std::string(texts.program_name) + " " +
                                    std::string(texts.version) + " (" +
                                    std::string(texts.build_date) + ")"};
  if (tail != "--help") return std::nullopt;
  PlainLines help;
  write_usage(help, texts);
  std::vector<std::string> lines = help.lines();
  lines.emplace_back(kEnvironmentLine);
  return lines;
}

}  // namespace

int run_program(const ProgramTexts& texts, std::string_view command_tail, const Platform& platform,
                RunFlow flow) {
  if (auto answer = option_answer(texts, command_tail)) {
    for (const std::string& line : *answer)
      platform.terminal->plain_line(StandardStream::Output, line);
    return kExitNormal;
  }
  std::optional<std::string> no_color = platform.environment->get("NO_COLOR");
  ConsoleOptions options;
  options.colour = !no_color || no_color->empty();
  std::unique_ptr<Console> console = make_console(*platform.terminal, options);
  int status = kExitNormal;
  try {
    RunContext context = build_run_context(texts, command_tail, platform, *console);
    flow(context);
  } catch (const RunEnded& ended) {
    status = ended.status;
    note_for_operator(*platform.terminal, texts.program_name, ended.reason);
  }
  // Every file of the run is closed by now; only the key press is left.
  if (status == kExitUnforeseenFailure) wait_after_failure(*platform.terminal, *console);
  console->finish();
  return status;
}

std::string command_tail_of(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

int run_on_host(const ProgramTexts& texts, int argc, char** argv, RunFlow flow) {
  HostPlatform host;
  return run_program(texts, host.command_tail(argc, argv), host.platform(), flow);
}

}  // namespace bbs
