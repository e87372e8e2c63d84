#include "program_options.h"

#include "screen.h"
#include "text_output.h"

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

}  // namespace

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

}  // namespace bbs
