/*
 * Starts a shell command in a detached tmux session on a private server, then lets a caller type
 * into it and read the screen back by running tmux again for each request. The constructor makes
 * the directory that holds the server's socket, start() must come before the calls that address
 * the session, and the destructor ends the server and removes the directory. The free functions
 * build the shell line to run, turn captured output into coloured cells and state expected rows.
 * Files written into the directory tell the caller how far that line has got.
 */
#include "tmux_pane.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "program_run.h"

namespace bbs::testing {

namespace {

using CommandResult = ProgramResult;

// Runs a program with a small fixed environment and collects its output.
CommandResult run_command(const std::vector<std::string>& args, const std::string& directory) {
  // Error output is merged so that the exceptions thrown further down can quote what tmux
  // complained about.
  ProcessOptions options;
  options.search_path = true;
  options.merge_error_output = true;
  return run_process(args,
                     {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "TERM=xterm",
                      "HOME=" + directory, "TMUX_TMPDIR=" + directory},
                     options);
}

// A final line end adds no empty line, but blank lines between others stay: "a\n\nb\n" gives
// three.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The colour an SGR parameter list leaves, applied to the current one.
void apply_sgr(const std::vector<int>& params, int* foreground, int* background) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) {
      *foreground = -1;
      *background = -1;
    } else if (p >= 30 && p <= 37) {
      *foreground = p - 30;
    } else if (p == 39) {
      *foreground = -1;
    } else if (p >= 40 && p <= 47) {
      *background = p - 40;
    } else if (p == 49) {
      *background = -1;
    } else if (p >= 90 && p <= 97) {
      *foreground = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      *background = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? *foreground : *background) = params[i + 2];
      // Skips the 5 and the colour number, which would otherwise be read as codes of their own: in
      // 38;5;31 the 31 would then set the foreground to 1.
      i += 2;
    }
  }
}

}  // namespace

TmuxPane::TmuxPane() {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/bbs-tmux.XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  socket_ = directory_ + "/socket";
}

TmuxPane::~TmuxPane() {
  // The server goes first, as its socket lies in the directory removed next. The status is not
  // checked, since no server may be running.
  run_command({"tmux", "-S", socket_, "kill-server"}, directory_);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

// The session name "run" is the target of every later call, and /dev/null as configuration keeps a
// user's own tmux settings out.
void TmuxPane::start(const std::string& shell_command, int columns, int rows) {
  CommandResult started =
      run_command({"tmux", "-u", "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
                   std::to_string(columns), "-y", std::to_string(rows), "-s", "run", shell_command},
                  directory_);
  if (started.status != 0) throw std::runtime_error("tmux did not start: " + started.output);
}

std::string TmuxPane::tmux(std::vector<std::string> args) const {
  args.insert(args.begin(), {"tmux", "-u", "-S", socket_});
  CommandResult result = run_command(args, directory_);
  if (result.status != 0) throw std::runtime_error("tmux failed: " + result.output);
  return result.output;
}

std::vector<std::string> TmuxPane::rows() const {
  return split_lines(tmux({"capture-pane", "-p", "-t", "run"}));
}

std::vector<PaneRow> TmuxPane::cells() const {
  return parse_captured_cells(tmux({"capture-pane", "-p", "-e", "-t", "run"}));
}

std::string TmuxPane::format(const std::string& text) const {
  std::string value = tmux({"display-message", "-p", "-t", "run", text});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

void TmuxPane::send_keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys", "-t", "run"};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

// A file without a final line end counts as unfinished, so it is polled until the time-out and
// yields the empty string.
std::string TmuxPane::wait_for_file(const std::string& name, int timeout_ms) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(directory_ + "/" + name, std::ios::binary);
    if (in) {
      std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!content.empty() && content.back() == '\n') return content;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// The text must lie within one row; text wrapped onto the next is not found. A failing tmux call
// throws out of the wait instead of giving false.
bool TmuxPane::wait_for_text(const std::string& text, int timeout_ms) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& row : rows())
      if (row.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string shell_quoted(const std::string& bytes) {
  std::string quoted = "'";
  for (char c : bytes) {
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
    // added and the word reopened: it's becomes 'it'\''s'.
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string pane_command(const PaneRun& run, const std::string& directory) {
  // With a handler set, the shell outlives Ctrl-C and still records the status. The program itself
  // gets the default action back, which an ignored signal would not give it.
  std::string command = "trap true INT; ";
  // Inserted as shell code, unquoted, so it must not end in a semicolon of its own; the same holds
  // for `after`.
  if (!run.before.empty()) command += run.before + "; ";
  command += "env -i TZ=UTC";
  // The pane's own kind of terminal, unless the run names one.
  if (run.environment.count("TERM") == 0) command += " TERM=\"$TERM\"";
  for (const auto& [name, value] : run.environment)
    command += " " + shell_quoted(name + "=" + value);
  if (!run.fake_time.empty()) {
    for (const std::string& variable : fixed_clock_variables(run.fake_time))
      command += " " + shell_quoted(variable);
  }
  command += " " + shell_quoted(run.program);
  for (const std::string& arg : run.args) command += " " + shell_quoted(arg);
  if (!run.stdin_from.empty()) command += " <" + shell_quoted(run.stdin_from);
  std::string dir = shell_quoted(directory);
  // The status is saved before stty overwrites $?. The modes are renamed into place so that a
  // waiting reader never sees half a file, and "status" is written last, so once it is complete
  // "modes" has been dealt with and `after` has run.
  command +=
      "; status=$?; stty -a >" + dir + "/modes.tmp; mv " + dir + "/modes.tmp " + dir + "/modes; ";
  if (!run.after.empty()) command += run.after + "; ";
  command += "echo $status >" + dir + "/status; exec sleep 600";
  return command;
}

std::vector<PaneRow> parse_captured_cells(const std::string& captured) {
  std::vector<PaneRow> rows(1);
  int foreground = -1;
  int background = -1;
  std::size_t i = 0;
  while (i < captured.size()) {
    unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      // The colours are not reset here: they carry over into the next row until a sequence changes
      // them.
      rows.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < captured.size() && captured[i + 1] == '[') {
      // Finds the sequence's final byte. Those ending in anything but 'm' are skipped without
      // effect, and an unterminated one ends the parse.
      std::size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7e)) ++end;
      if (end < captured.size() && captured[end] == 'm') {
        std::vector<int> params;
        std::istringstream in(captured.substr(i + 2, end - i - 2));
        std::string part;
        while (std::getline(in, part, ';'))
          params.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
        // A bare ESC[m has no parameters and means a reset, like ESC[0m.
        if (params.empty()) params.push_back(0);
        apply_sgr(params, &foreground, &background);
      }
      i = end + 1;
    } else {
      // The lead byte gives the length of the UTF-8 character: 0xe2 starts one of three bytes,
      // which become a single cell.
      std::size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
      rows.back().push_back(PaneCell{captured.substr(i, length), foreground, background});
      i += length;
    }
  }
  // Drops the row opened by the final line end; empty input gives no rows.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::string row_text(const PaneRow& row) {
  std::string text;
  for (const PaneCell& cell : row) text += cell.glyph;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> pane_rows(const std::vector<std::pair<int, std::string>>& rows,
                                   int height) {
  std::vector<std::string> shown(height);
  std::vector<bool> named(height);
  for (const auto& [number, text] : rows) {
    // The range is tested first, so the lookup in `named` stays within bounds. With height 4, rows
    // 1 "a" and 3 "b" give "a", "", "b", "".
    if (number < 1 || number > height || named[number - 1])
      throw std::invalid_argument("pane_rows: row " + std::to_string(number) +
                                  " is outside the pane or named twice");
    named[number - 1] = true;
    shown[number - 1] = text;
  }
  return shown;
}

}  // namespace bbs::testing
