// A real terminal for the tests: a detached tmux pane on a server of its own
// (its own socket in a temporary directory), whose screen can be read back as
// text or as cells with their colours, and into which keys can be typed.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bbs::testing {

// One character cell as the pane shows it. Colours are the terminal's own
// numbers: 0 to 7 the normal colours, 8 to 15 the bright ones, -1 the
// terminal's default.
struct PaneCell {
  std::string glyph;  // UTF-8
  int foreground = -1;
  int background = -1;
};

using PaneRow = std::vector<PaneCell>;

class TmuxPane {
 public:
  TmuxPane();
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // A directory for the command's own files, removed with the pane.
  const std::string& directory() const { return directory_; }

  // Starts the shell command in a pane of the given size.
  void start(const std::string& shell_command, int columns = 80, int rows = 25);

  // Every row of the pane, trailing blanks dropped.
  std::vector<std::string> rows() const;
  // Every row of the pane as cells, up to its last character.
  std::vector<PaneRow> cells() const;
  // A tmux format evaluated for the pane, such as "#{cursor_y}".
  std::string format(const std::string& text) const;
  // Keys by tmux's names ("Up", "C-c", "x").
  void send_keys(const std::vector<std::string>& keys) const;

  // Waits until a file in the directory exists and is complete (ends with a
  // line end); its content, or nothing after the time-out.
  std::string wait_for_file(const std::string& name, int timeout_ms = 10000) const;
  // Waits until some row of the pane holds the text.
  bool wait_for_text(const std::string& text, int timeout_ms = 10000) const;

 private:
  std::string tmux(std::vector<std::string> args) const;

  std::string directory_;
  std::string socket_;
};

// A shell word that stands for the bytes exactly.
std::string shell_quoted(const std::string& bytes);

// The shell command that runs a program with exactly this environment (the
// zone UTC, the pane's TERM unless the environment gives one, and, when given, a fixed clock
// "1993-02-24 09:15:00"), in a run of its own whose exit status goes to the file "status" and whose
// terminal modes afterwards to "modes" in `directory`. `before` runs first (to fill the screen),
// `after` once the program has ended. The pane then stays as it is.
struct PaneRun {
  std::string program;
  std::vector<std::string> args;
  std::map<std::string, std::string> environment;
  std::string fake_time;
  std::string before;
  std::string after;
  std::string stdin_from;  // empty: the terminal
};
std::string pane_command(const PaneRun& run, const std::string& directory);

// Parses what capture-pane -e prints into rows of cells.
std::vector<PaneRow> parse_captured_cells(const std::string& captured);

// The glyphs of a row joined, trailing blanks dropped.
std::string row_text(const PaneRow& row);

// The rows a pane of `height` rows shows, as rows() gives them, stated by the
// rows that hold something: numbered from 1, as the screen counts them; every
// row not named is empty. A row named twice or outside the pane throws.
std::vector<std::string> pane_rows(const std::vector<std::pair<int, std::string>>& rows,
                                   int height = 25);

}  // namespace bbs::testing
