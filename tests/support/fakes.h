// Stand-ins for the terminal, the clock and the environment, and a run of a
// program on them with a memory file system.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "memory_file_system.h"
#include "platform.h"
#include "program.h"
#include "run_context.h"

namespace bbs::testing {

class FakeTerminal : public Terminal {
 public:
  bool is_terminal = false;  // standard output a terminal
  bool input_terminal = false;
  bool shows_utf8 = true;
  std::optional<CursorPosition> cursor;
  std::string written;
  int keys_waited = 0;
  bool seen = true;  // a person sees the console

  bool output_is_terminal() override { return is_terminal; }
  bool input_is_terminal() override { return input_terminal; }
  bool utf8() override { return shows_utf8; }
  TerminalSize size() override { return {}; }
  std::optional<CursorPosition> cursor_position() override {
    ++cursor_questions;
    return cursor;
  }
  int cursor_questions = 0;
  void write(std::string_view bytes) override {
    flush();
    written += bytes;
    ++writes;
  }
  // Redirected output gathered as the real terminal gathers it, in a room of
  // `gathered_capacity` bytes: what the length covers reaches `written` in
  // one write at the next write or flush.
  bool gathers = false;
  std::size_t gathered_capacity = 4096;
  GatheredOutput* gathered_output() override {
    if (!gathers) return nullptr;
    gathered_room.assign(gathered_capacity, '\x7f');  // bytes not formed show
    gathered = GatheredOutput{gathered_room.data(), gathered_room.size(), &gathered_length};
    return &gathered;
  }
  void flush() override {
    if (gathered_length == 0) return;
    written.append(gathered_room, 0, static_cast<std::size_t>(gathered_length));
    gathered_length = 0;
    ++writes;
  }
  std::string gathered_room;
  volatile std::sig_atomic_t gathered_length = 0;
  GatheredOutput gathered;
  bool seen_by_a_person() override { return seen; }
  void wait_for_key() override {
    ++keys_waited;
    written_at_key = written;
    errors_at_key = errors;
  }
  std::string written_at_key;
  std::string errors_at_key;
  std::string plain_output;  // plain lines, each ended by "\n"
  std::string errors;        // lines on standard error, each ended by "\n"
  bool escapes = true;
  bool refuse_plain_output = false;  // standard output as a full device
  bool plain_line(StandardStream stream, std::string_view text) override {
    if (stream == StandardStream::Output && refuse_plain_output) return false;
    (stream == StandardStream::Output ? plain_output : errors) += std::string(text) + "\n";
    return true;
  }
  bool takes_escapes() override {
    return escapes;
  }                                        // what had reached the terminal when the key was awaited
  bool journal = false;                    // standard error as the journal's stream
  std::vector<std::string> system_logged;  // "program: line"
  bool error_is_journal() override { return journal; }
  void system_log(std::string_view program_name, std::string_view line) override {
    system_logged.push_back(std::string(program_name) + ": " + std::string(line));
  }
  int writes = 0;
};

class FakeClock : public Clock {
 public:
  ClockReading reading{1993, 2, 24, 9, 15, 0, 0};
  ClockReading now() override { return reading; }
};

class FakeEnvironment : public Environment {
 public:
  std::map<std::string, std::string> variables;
  std::optional<std::string> get(std::string_view name) override {
    auto it = variables.find(std::string(name));
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
};

// Everything one run needs, the home directory "BBS\" with its "Data"
// directory already there.
struct FakeHost {
  MemoryFileSystem files;
  FakeTerminal terminal;
  FakeClock clock;
  FakeEnvironment environment;

  FakeHost() {
    files.add_directory("BBS");
    files.add_directory("BBS/Data");
    environment.variables["WCNODEID"] = "1";
    environment.variables["HOMEPATH"] = "BBS\\";
  }
  Platform platform() { return Platform{&files, &terminal, &clock, &environment}; }
  int run(const ProgramTexts& texts, std::string_view tail, RunFlow flow) {
    return run_program(texts, tail, platform(), flow);
  }
};

// A context as the start-up leaves it, on the fake host and the console given.
inline RunContext context_for(FakeHost& host, Console& console,
                              FieldSelector selector = FieldSelector::State) {
  RunContext context;
  context.build_date = "24th Feb 93";
  context.version = "1.2";
  context.program_name = "Tarvendo";
  context.node_id = host.environment.variables["WCNODEID"];
  context.home_path = host.environment.variables["HOMEPATH"];
  context.data_path = context.home_path + "Data\\";
  context.field_selector = selector;
  context.platform = host.platform();
  context.console = &console;
  return context;
}

}  // namespace bbs::testing
